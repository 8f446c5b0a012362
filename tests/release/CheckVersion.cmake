cmake_minimum_required(VERSION 3.25)

# Checks that an exe carries the project's version in its version resource: the fixed file version and the
# FileVersion text (UTF-16).
# cmake -DEXE=tarvel.exe -DVERSION=1.2.3 -P CheckVersion.cmake

file(READ "${EXE}" bytes HEX)
string(REPLACE "." ";" parts "${VERSION}")
list(GET parts 0 major)
list(GET parts 1 minor)
list(GET parts 2 patch)

# A 16-bit number as the file's little-endian hex.
function(word_hex value out)
    math(EXPR low "${value} & 255" OUTPUT_FORMAT HEXADECIMAL)
    math(EXPR high "(${value} >> 8) & 255" OUTPUT_FORMAT HEXADECIMAL)
    string(REGEX REPLACE "^0x" "" low "${low}")
    string(REGEX REPLACE "^0x" "" high "${high}")
    string(LENGTH "${low}" n)
    if(n EQUAL 1)
        set(low "0${low}")
    endif()
    string(LENGTH "${high}" n)
    if(n EQUAL 1)
        set(high "0${high}")
    endif()
    set(${out} "${low}${high}" PARENT_SCOPE)
endfunction()

# VS_FIXEDFILEINFO: the signature FEEF04BD, the structure's version, then the file version as minor,
# major, build (the patch), 0.
word_hex(${major} ma)
word_hex(${minor} mi)
word_hex(${patch} pa)
string(FIND "${bytes}" "bd04effe00000100${mi}${ma}0000${pa}" at)
if(at LESS 0)
    message(FATAL_ERROR "${EXE}: no fixed file version ${VERSION} in its version resource")
endif()

# "FileVersion", NUL, padding, then the version's text, all UTF-16.
set(text_hex "")
string(LENGTH "${VERSION}" n)
math(EXPR last "${n} - 1")
foreach(i RANGE ${last})
    string(SUBSTRING "${VERSION}" ${i} 1 c)
    string(HEX "${c}" h)
    string(APPEND text_hex "${h}00")
endforeach()
string(FIND "${bytes}" "${text_hex}0000" at)
if(at LESS 0)
    message(FATAL_ERROR "${EXE}: no FileVersion text ${VERSION}")
endif()
message(STATUS "${EXE}: version ${VERSION}")
