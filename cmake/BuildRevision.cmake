# Writes OUT, a source that names the source tree's git revision, when the
# revision differs from the one it names already: run at every build, so a
# build after new commits names its own revision (in replay headers and
# --version) while an unchanged tree recompiles nothing.
#   cmake -DSOURCE_DIR=... -DOUT=.../build_revision.cpp -P BuildRevision.cmake
execute_process(COMMAND git rev-parse --short=12 HEAD WORKING_DIRECTORY "${SOURCE_DIR}"
                OUTPUT_VARIABLE rev OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR rev STREQUAL "")
  set(rev unknown)
endif()
set(text "// Made at build time by cmake/BuildRevision.cmake.\nnamespace engine {\nconst char* BuildRevision();\nconst char* BuildRevision() { return \"${rev}\"; }\n}  // namespace engine\n")
set(old "")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUT}" "${text}")
endif()
