# Run after each link of Vd (cmake -P): the whole-program road serves the
# built Vd as the program image through the file protocol, whose largest file
# is kFcMaxFileSize. A program past it fails here, by name, rather than in
# the road's download at run time; past three quarters of it, a warning.
#   -DFILE=<program> -DLIMIT=<bytes>
file(SIZE "${FILE}" size)
math(EXPR warn "${LIMIT} * 3 / 4")
if(size GREATER LIMIT)
  message(FATAL_ERROR "${FILE} is ${size} bytes, over the file servers' largest file (${LIMIT} bytes): "
                      "the loopback road could not serve it. Trim its debug information (cmake/VdBuild.cmake) "
                      "or its code before it lands.")
elseif(size GREATER warn)
  message(WARNING "${FILE} is ${size} bytes, past three quarters of the file servers' largest file "
                  "(${LIMIT} bytes) that the loopback road serves it through.")
endif()
