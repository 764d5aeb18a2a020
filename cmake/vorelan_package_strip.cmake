# Run by CPack on the staged files, before packing: strips the programs as a
# Debian build does (dh_strip), without symbols and without the compiler's
# .comment and .note sections, which the installed programs never use.
file(GLOB programs "${CPACK_TEMPORARY_DIRECTORY}/usr/bin/*")
if(NOT programs)
  message(FATAL_ERROR "strip: no program under ${CPACK_TEMPORARY_DIRECTORY}/usr/bin")
endif()
foreach(program IN LISTS programs)
  execute_process(
    COMMAND strip --remove-section=.comment --remove-section=.note --strip-unneeded ${program}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "strip: cannot strip ${program}")
  endif()
endforeach()
