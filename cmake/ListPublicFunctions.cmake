# Writes OUTPUT, a source file holding the address of every function that the
# headers in HEADERS declare at namespace scope, so that linking it against the
# library fails for a declaration that has no matching definition. A name
# declared more than once (an overload) is left out: taking its address would
# need its exact type.
#   cmake -DHEADERS=a.h;b.h -DOUTPUT=file.cpp -P ListPublicFunctions.cmake
set(names)
foreach(header ${HEADERS})
    file(READ ${header} text)
    # Comments, preprocessor lines and square brackets (which would keep CMake
    # from splitting the statements) go first.
    string(REGEX REPLACE "//[^\n]*" "" text "${text}")
    string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" text "${text}")
    string(REGEX REPLACE "(^|\n)[ \t]*#[^\n]*" "\\1" text "${text}")
    string(REGEX REPLACE "[][]" " " text "${text}")
    string(REGEX REPLACE "namespace[ \t\n]+Harvo[ \t\n]*{" "" text "${text}")
    # Bodies of types and inline functions, innermost first, until only the
    # namespace-scope statements are left.
    while(text MATCHES "{[^{}]*}")
        string(REGEX REPLACE "{[^{}]*}" ";" text "${text}")
    endwhile()
    string(REPLACE "}" "" text "${text}")
    foreach(statement ${text})
        string(STRIP "${statement}" statement)
        if(statement MATCHES "^(typedef|using|template|struct|class|union|enum|extern|static_assert)[^A-Za-z0-9_]")
            continue()
        endif()
        if(statement MATCHES "^[^(=]*[ \t\n*&]([A-Za-z_][A-Za-z0-9_]*)[ \t\n]*\\(")
            list(APPEND names ${CMAKE_MATCH_1})
        endif()
    endforeach()
endforeach()

set(single)
foreach(name ${names})
    if(DEFINED seen_${name})
        set(overloaded_${name} 1)
    else()
        set(seen_${name} 1)
        list(APPEND single ${name})
    endif()
endforeach()
set(entries "")
foreach(name ${single})
    if(NOT DEFINED overloaded_${name})
        string(APPEND entries "    reinterpret_cast<const void*>(&Harvo::${name}),\n")
    endif()
endforeach()

string(CONCAT content "// Generated from the public headers; do not edit.\n#include <Harvo.h>\n\n#include <cstddef>\n\n"
            "namespace HarvoHeaderTest {\n\nextern const void* const PublicFunctions[] = {\n${entries}};\n"
            "extern const size_t PublicFunctionCount = sizeof(PublicFunctions) / sizeof(PublicFunctions[0]);\n\n"
            "} // namespace HarvoHeaderTest\n")
# Rewritten only when it changes, so that an unrelated header edit rebuilds nothing.
if(EXISTS ${OUTPUT})
    file(READ ${OUTPUT} old)
    if(old STREQUAL content)
        return()
    endif()
endif()
file(WRITE ${OUTPUT} "${content}")
