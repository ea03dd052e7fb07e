// The output kinds and the results of a conversion; the numbers are fixed, callers and stored
// settings use them.
#ifndef CHROMASIFT_OUTPUTTYPE_H
#define CHROMASIFT_OUTPUTTYPE_H

namespace chromasift {

// Output kinds. The numbers are fixed: callers and stored settings use them.
enum OutputType {
    TEXT = 0,
    HTML = 1,
    XHTML = 2,
    CMY_FRACTION = 3,  // colour notation of StyleColour only
    RGB_FRACTION = 4,  // colour notation of StyleColour only
    RTF = 5,
    HTML32 = 9
};

// Result of the entry points that write a file.
enum ConversionResult { CONVERSION_OK = 0, INPUT_FAILED = 1, OUTPUT_FAILED = 2 };

}  // namespace chromasift

#endif
