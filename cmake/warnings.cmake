# The warnings every build compiles with: the main project, and the fuzz and growth builds that
# are configured on their own. Warnings are errors unless a build says otherwise by hand.
option(CHROMASIFT_WERROR "Treat compiler warnings as errors" ON)
add_compile_options(-Wall -Wextra -Wpedantic)
if(CHROMASIFT_WERROR)
    add_compile_options(-Werror)
endif()
