// scanRuns() and styleAfter(): the scanning loop with consumers that report runs or nothing.
#include "runscanner.h"

#include "runevents.h"
#include "scanner.h"

namespace chromasift {

RunConsumer::~RunConsumer() = default;

ElementStyle scanRuns(std::string_view text, const ElementStyle& start, RunConsumer& consumer) {
    Scanner<RunEvents> scanner(start, ScanOptions(), consumer, start);
    scanner.scan(text);
    return scanner.style();
}

ElementStyle styleAfter(std::string_view text, const ElementStyle& start) {
    Scanner<StyleEvents> scanner(start, ScanOptions());
    scanner.scan(text);
    return scanner.style();
}

}  // namespace chromasift
