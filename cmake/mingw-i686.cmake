# Cross build for 32-bit Windows with mingw-w64.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CHROMASIFT_MINGW_TRIPLET i686-w64-mingw32)
# Every x86 processor the editor still runs on has SSE2: with it the scanning loop takes its
# sixteen-byte search, which the 64-bit build always has, and floating point stays off the x87.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
