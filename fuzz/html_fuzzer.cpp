// The HTML document: its text (tags removed, entities decoded) is the stripped text less the
// control bytes the generator drops, nothing but spans and entities stand in the body, spans
// never nest and are all closed by the end of the body, a line feed that begins it is doubled
// (a browser drops the first), and the title cannot escape its element.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzzcheck.h"
#include "htmlgenerator.h"

namespace {

using chromasift::fuzz::withoutControlBytes;

// HTML writes the commercial at as an entity too.
constexpr chromasift::fuzz::Entity htmlEntities[] = {
    {"&quot;", '"'}, {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&#64;", '@'}};

// Decodes the entities the generator writes; any other "&" or a "<" is a fault. `spans`
// receives "<" for a span's open tag and ">" for its close tag, "a" and "/" for a link's, in order.
std::string decodeBody(const std::string& body, std::string* spans) {
    std::string text;
    std::size_t i = 0;
    while (i < body.size()) {
        const char c = body[i];
        if (c == '&') {
            i = chromasift::fuzz::decodeEntity(body, i, htmlEntities, text);
        } else if (c == '<') {
            FUZZ_CHECK(spans != nullptr);
            if (body.compare(i, 7, "</span>") == 0) {
                spans->push_back('>');
                i += 7;
            } else if (body.compare(i, 4, "</a>") == 0) {
                spans->push_back('/');
                i += 4;
            } else if (body.compare(i, 9, "<a href=\"") == 0) {
                const std::size_t end = body.find("\">", i);
                FUZZ_CHECK(end != std::string::npos);
                FUZZ_CHECK(body.find('<', i + 1) > end);
                spans->push_back('a');
                i = end + 2;
            } else {
                FUZZ_CHECK(body.compare(i, 13, "<span style=\"") == 0);
                const std::size_t end = body.find("\">", i);
                FUZZ_CHECK(end != std::string::npos);
                FUZZ_CHECK(body.find('<', i + 1) > end);
                spans->push_back('<');
                i = end + 2;
            }
        } else {
            FUZZ_CHECK(c != '>');
            text.push_back(c);
            ++i;
        }
    }
    return text;
}

// Spans never nest, links never nest and only ever hold whole spans, and all are closed.
void checkSpansNeverNestAndClose(const std::string& spans) {
    bool open = false;
    bool link = false;
    for (const char tag : spans) {
        if (tag == 'a' || tag == '/') {
            FUZZ_CHECK(!open && (tag == 'a' ? !link : link));
            link = tag == 'a';
            continue;
        }
        const bool opens = tag == '<';
        FUZZ_CHECK(opens ? !open : open);
        open = opens;
    }
    FUZZ_CHECK(!open && !link);
}

std::string between(const std::string& document, const std::string& start, const std::string& end) {
    const std::size_t from = document.find(start);
    FUZZ_CHECK(from != std::string::npos);
    const std::size_t to = document.find(end, from + start.size());
    FUZZ_CHECK(to != std::string::npos);
    return document.substr(from + start.size(), to - from - start.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = chromasift::fuzz::bytes(data, size);
    const std::string title = chromasift::fuzz::firstLine(input, 200);
    const std::string expected = withoutControlBytes(chromasift::fuzz::stripped(input));

    chromasift::HtmlGenerator generator;
    generator.setTitle(title);
    const std::string document = generator.generateString(input);

    // The body lies between the end of the pre start tag and the footer's "</pre>".
    const std::size_t preStart = document.find("<pre style=\"");
    FUZZ_CHECK(preStart != std::string::npos);
    const std::size_t bodyStart = document.find("\">", preStart) + 2;
    const std::size_t bodyEnd = document.rfind("</pre>");
    FUZZ_CHECK(bodyEnd != std::string::npos && bodyEnd >= bodyStart);

    const std::string body = document.substr(bodyStart, bodyEnd - bodyStart);
    const bool doubled = !body.empty() && body[0] == '\n';
    FUZZ_CHECK(!doubled || body.compare(0, 2, "\n\n") == 0);
    std::string spans;
    FUZZ_CHECK(decodeBody(body.substr(doubled ? 1 : 0), &spans) == expected);
    checkSpansNeverNestAndClose(spans);

    if (!title.empty()) {
        const std::string titleText = between(document, "<title>", "</title>\n</head>");
        FUZZ_CHECK(decodeBody(titleText, nullptr) == withoutControlBytes(title));
    }

    chromasift::HtmlGenerator fragment;
    fragment.setFragmentCode(true);
    FUZZ_CHECK(fragment.generateString(input) == body.substr(doubled ? 1 : 0));
    return 0;
}
