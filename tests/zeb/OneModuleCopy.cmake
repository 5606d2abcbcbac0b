# Fails when zeb loads the module's shared library: zeb carries the module
# itself, and a second copy would give the process two loggers and two
# parameter stores.
file(GET_RUNTIME_DEPENDENCIES EXECUTABLES ${ZEB}
  RESOLVED_DEPENDENCIES_VAR resolved UNRESOLVED_DEPENDENCIES_VAR unresolved)
foreach(library IN LISTS resolved unresolved)
  if(library MATCHES "ZEB_Module")
    message(FATAL_ERROR "zeb loads ${library} besides the module it carries")
  endif()
endforeach()
