# Fails when a library of the game or Box2D calls one of the C library's inexact float functions
# (sinf, atan2f, pow, …): those round differently on the native and the web build, and the game
# has its own (src/platform/math/float_math.h). The exact ones (sqrt, floor, fmod, remainder,
# nearbyint, lround, …) are allowed.
#   cmake -DNM=nm "-DLIBS=a.a;b.a" -P no_libm_floats.cmake
# The Ogg Vorbis decoder (ogg.cpp) is left out: it makes sound samples, which nothing in the
# simulation reads.
set(names sin cos tan asin acos atan atan2 sinh cosh tanh asinh acosh atanh exp exp2 expm1 log log2 log10
          log1p pow hypot cbrt sincos erf erfc tgamma lgamma)
set(pattern "")
foreach(n ${names})
  list(APPEND pattern "${n}" "${n}f")
endforeach()
list(JOIN pattern "|" pattern)
set(found "")
foreach(lib ${LIBS})
  execute_process(COMMAND ${NM} -u -A ${lib} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} could not read ${lib}")
  endif()
  string(REPLACE "\n" ";" lines "${out}")
  foreach(line ${lines})
    if(line MATCHES "^[^:]*:([^:]+): +U (${pattern})$" AND NOT CMAKE_MATCH_1 STREQUAL "ogg.cpp.o")
      string(APPEND found "\n  ${lib}: ${CMAKE_MATCH_1} calls ${CMAKE_MATCH_2}")
    endif()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "The C library's float functions are called (use engine::fmath instead):${found}")
endif()
