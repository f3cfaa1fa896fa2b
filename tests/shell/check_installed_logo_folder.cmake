# Installs the program's Logo folder into a fresh folder and checks that every
# file the program looks for there by name is installed.
#   cmake -DBUILD=<build folder> -DPREFIX=<empty folder> -P check_installed_logo_folder.cmake
set(looked_for
  "BKQLogo.lgo" "QLQLTLogo.lgo" "QuarneMonoSmall.b2a" "Blank.bmp" "chromlet.cpb" "signature_0.lgo"
  "Zel Logo Mono65.bmp" "MorvanMono1.bmp" "Zel Logo Color.lgo" "margin3.lgo" "bankingCoupfix.lgo"
  "haldovane_14.lgo" "haldovanewm_13.lgo" "j4_grocery_1_Mod.lgo" "VO396Light.lgo" "VeskOrranCoup.lgo"
  "VeskOrranWatermark1.lgo")

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}" --component logo_files
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "installing the Logo folder failed: ${result}")
endif()
foreach(name IN LISTS looked_for)
  if(NOT EXISTS "${PREFIX}/Logo/${name}")
    list(APPEND missing "${name}")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "not installed in Logo/: ${missing}")
endif()
