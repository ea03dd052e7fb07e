// The version and addresses shown by the generator comments, the plug-in's boxes and the
// command-line tool.
#ifndef CHROMASIFT_VERSION_H
#define CHROMASIFT_VERSION_H

namespace chromasift {

// Shared by the generator comments, the plug-in's boxes and the command-line tool.
inline constexpr char CoreVersion[] = "1.1";
inline constexpr char HomePageHost[] = "chromasift.org";
inline constexpr char HomePageAddress[] = "https://chromasift.org/";
inline constexpr char DocumentationAddress[] = "https://chromasift.org/docs/";

}  // namespace chromasift

#endif
