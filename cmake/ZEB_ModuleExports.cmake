# The DLL's export table: every entry point with its fixed ordinal and the
# bytes of arguments it takes on 32-bit Windows (stdcall). The C entry
# points keep their plain names there; the JNI entry points carry the
# decorated names a 32-bit JVM looks for ("_" + name + "@" + bytes).
# Ordinals in use and kept free are listed in the README ("Windows").
set(ZEB_C_EXPORTS
  "ZEB_Version 1001 0"
  "ZEB_ResultText 1002 4"
  "ZEB_Creat 1003 0"
  "ZEB_Destroy 1004 4"
  "ZEB_Input 2101 12"
  "ZEB_Output 2201 16"
  "ZEB_Execute 2301 8"
  "ZEB_Cancel 2401 4"
  "ZEB_Confirm 2402 4")
# JNI: ordinal, class as the JNI names it, method, argument bytes (the
# environment and the class come first: 8).
set(ZEB_JNI_EXPORTS
  "1005 ZEB_1Module_1RurezaruRiziMode ZEB_1Creat 8"
  "1006 ZEB_1Module_1RurezaruRiziMode ZEB_1Destroy 12"
  "1007 ZEB_1Module_1RurezaruRiziMode ZEB_1Input 20"
  "1008 ZEB_1Module_1RurezaruRiziMode ZEB_1Output 16"
  "1009 ZEB_1Module_1RurezaruRiziMode ZEB_1Execute 16"
  "1010 zeb_ZEB_1Module ZEB_1Creat 8"
  "1011 zeb_ZEB_1Module ZEB_1Destroy 12"
  "1012 zeb_ZEB_1Module ZEB_1Input 20"
  "1013 zeb_ZEB_1Module ZEB_1Output 16"
  "1014 zeb_ZEB_1Module ZEB_1Execute 16"
  "1015 ZEB_1Module_1RurezaruRiziMode ZEB_1Cancel 12"
  "1016 zeb_ZEB_1Module ZEB_1Cancel 12"
  "1017 ZEB_1Module_1RurezaruRiziMode ZEB_1Confirm 12"
  "1018 zeb_ZEB_1Module ZEB_1Confirm 12")

# One line of a GNU ld .def file: the export name, the symbol behind it
# (without the leading underscore the linker adds on x86) and the ordinal.
function(zeb_def_line out szExport szSymbol iOrdinal)
  if(szExport STREQUAL szSymbol)
    set(${out} "  ${szExport} @${iOrdinal}\n" PARENT_SCOPE)
  else()
    set(${out} "  ${szExport} = ${szSymbol} @${iOrdinal}\n" PARENT_SCOPE)
  endif()
endfunction()

# The x86 import library for callers compiled with the header: their
# references carry the stdcall decoration, the DLL's names do not
# (dlltool --kill-at maps one to the other).
function(zeb_write_import_def_file szPath)
  set(szText "LIBRARY ZEB_Module_RurezaruRiziMode.dll\nEXPORTS\n")
  foreach(row ${ZEB_C_EXPORTS})
    separate_arguments(row)
    list(GET row 0 szName)
    list(GET row 1 iOrdinal)
    list(GET row 2 iBytes)
    string(APPEND szText "  ${szName}@${iBytes} @${iOrdinal}\n")
  endforeach()
  file(WRITE ${szPath}.new "${szText}")
  configure_file(${szPath}.new ${szPath} COPYONLY)
endfunction()

function(zeb_write_def_file szPath)
  set(bX86 OFF)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(bX86 ON)
  endif()
  set(szText "LIBRARY ZEB_Module_RurezaruRiziMode.dll\nEXPORTS\n")
  foreach(row ${ZEB_C_EXPORTS})
    separate_arguments(row)
    list(GET row 0 szName)
    list(GET row 1 iOrdinal)
    list(GET row 2 iBytes)
    set(szSymbol ${szName})
    if(bX86)
      set(szSymbol "${szName}@${iBytes}")
    endif()
    zeb_def_line(szLine ${szName} ${szSymbol} ${iOrdinal})
    string(APPEND szText "${szLine}")
  endforeach()
  foreach(row ${ZEB_JNI_EXPORTS})
    separate_arguments(row)
    list(GET row 0 iOrdinal)
    list(GET row 1 szClass)
    list(GET row 2 szMethod)
    list(GET row 3 iBytes)
    set(szName "Java_${szClass}_${szMethod}")
    if(bX86)
      zeb_def_line(szLine "_${szName}@${iBytes}" "${szName}@${iBytes}" ${iOrdinal})
    else()
      zeb_def_line(szLine ${szName} ${szName} ${iOrdinal})
    endif()
    string(APPEND szText "${szLine}")
  endforeach()
  # Rewritten only when it changes, so that a new configure does not relink.
  file(WRITE ${szPath}.new "${szText}")
  configure_file(${szPath}.new ${szPath} COPYONLY)
endfunction()
