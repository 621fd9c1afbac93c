# Writes a C++ source defining `const char <SYMBOL>[]` with the bytes of INPUT followed by a NUL, so a text
# file of the source tree (Python code of the bindings) becomes part of the binary.
#   cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DSYMBOL=<namespace::name> -P EmbedText.cmake
file(READ "${INPUT}" content HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${content}")
string(REGEX MATCH "^(.*)::([^:]+)$" _ "${SYMBOL}")
set(namespace "${CMAKE_MATCH_1}")
set(name "${CMAKE_MATCH_2}")
file(WRITE "${OUTPUT}.tmp" "// Generated from ${INPUT}; do not edit.\nnamespace ${namespace} {\nextern const char ${name}[];\nconst char ${name}[] = {${bytes}'\\0'};\n}  // namespace ${namespace}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
