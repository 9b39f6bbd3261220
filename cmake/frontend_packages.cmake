# Whether the front end's packages are installed: the build runs Vite from
# frontend/node_modules, and without it would fail deep in the build with
# "vite: not found". Configuring stops here instead and says what to do.
#
# Also runnable as a script (the build's own tests do):
#   cmake -DFRONTEND_DIR=<frontend folder> -P cmake/frontend_packages.cmake
function(lumaro_check_frontend_packages frontend_dir)
  set(missing "")
  foreach(tool vite)
    if(NOT EXISTS "${frontend_dir}/node_modules/.bin/${tool}")
      list(APPEND missing "${tool}")
    endif()
  endforeach()
  if(NOT EXISTS "${frontend_dir}/node_modules/.package-lock.json")
    list(APPEND missing "the locked package set")
  endif()
  if(missing)
    list(JOIN missing ", " names)
    message(FATAL_ERROR
      "The front end's packages are not installed (missing in ${frontend_dir}/node_modules: ${names}).\n"
      "Install the locked packages with:\n"
      "  cd ${frontend_dir} && npm ci\n"
      "or let ./lumaro.sh run (or test) install them, then configure again.")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  lumaro_check_frontend_packages("${FRONTEND_DIR}")
endif()
