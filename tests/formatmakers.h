// Makers of a generator for every format, for the tests that run one input through every format
// on two paths and compare the bytes.
#ifndef CHROMASIFT_TESTS_FORMATMAKERS_H
#define CHROMASIFT_TESTS_FORMATMAKERS_H

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "codegenerator.h"
#include "html32generator.h"
#include "htmlgenerator.h"
#include "plaintextgenerator.h"
#include "rtfgenerator.h"

namespace formatmakers {

using Maker = std::function<std::unique_ptr<chromasift::CodeGenerator>()>;
using NamedMakers = std::vector<std::pair<std::string, Maker>>;

// A maker of `Generator` with `configure` applied to each one made.
template <class Generator, class Configure>
Maker configured(Configure configure) {
    return [configure] {
        auto generator = std::make_unique<Generator>();
        configure(*generator);
        return generator;
    };
}

template <class Generator>
Maker plain() {
    return [] { return std::make_unique<Generator>(); };
}

// Every format with its defaults, RTF in UTF-8 too, and the strip path; a test adds the
// settings that matter to what it compares.
inline NamedMakers everyFormat(NamedMakers more = {}) {
    NamedMakers all = {
        {"html", plain<chromasift::HtmlGenerator>()},
        {"html32", plain<chromasift::Html32Generator>()},
        {"rtf", plain<chromasift::RtfGenerator>()},
        {"rtf utf-8", configured<chromasift::RtfGenerator>(
                          [](chromasift::RtfGenerator& rtf) { rtf.setEncoding("utf-8"); })},
        {"text", plain<chromasift::PlaintextGenerator>()},
        {"strip", configured<chromasift::PlaintextGenerator>(
                      [](chromasift::PlaintextGenerator& text) { text.setPlainOutput(true); })},
    };
    for (auto& entry : more) {
        all.push_back(std::move(entry));
    }
    return all;
}

}  // namespace formatmakers

#endif
