# One place for the warning flags every target of ours gets.
add_library(brv_warnings INTERFACE)
if(MSVC)
  target_compile_options(brv_warnings INTERFACE /W4 $<$<BOOL:${BRV_WERROR}>:/WX>)
else()
  target_compile_options(brv_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow
                         -Wno-sign-conversion $<$<BOOL:${BRV_WERROR}>:-Werror>)
endif()
