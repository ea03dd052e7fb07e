#ifndef CHROMASIFT_PLUGIN_CLIPBOARDFORMATS_H
#define CHROMASIFT_PLUGIN_CLIPBOARDFORMATS_H

#include <string>
#include <string_view>

namespace chromasift::plugin {

// The data of the "HTML Format" clipboard format for an HTML fragment in UTF-8: a header of byte
// offsets (Version, StartHTML, EndHTML, StartFragment, EndFragment), then a page whose body holds
// the fragment between the StartFragment and EndFragment comments.
std::string htmlClipboardData(std::string_view fragment);

}  // namespace chromasift::plugin

#endif
