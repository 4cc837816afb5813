# The runtime core: the clock, values, decimals, pictures, dates, the Spanish
# collation, INI files and the expression evaluator. Qt Core only, so
# the fuzz programs build the same target with their own instrumentation; the
# platform library takes its objects.
set(TALOMIR_RUNTIME_DIR ${CMAKE_CURRENT_LIST_DIR})
set(TALOMIR_RUNTIME_SOURCES
  ${TALOMIR_RUNTIME_DIR}/runtime/Clock.cpp ${TALOMIR_RUNTIME_DIR}/runtime/Collation.cpp
  ${TALOMIR_RUNTIME_DIR}/runtime/Decimal.cpp
  ${TALOMIR_RUNTIME_DIR}/runtime/Locale.cpp ${TALOMIR_RUNTIME_DIR}/runtime/Message.cpp
  ${TALOMIR_RUNTIME_DIR}/runtime/Picture.cpp ${TALOMIR_RUNTIME_DIR}/runtime/Resultado.cpp
  ${TALOMIR_RUNTIME_DIR}/runtime/StdDate.cpp
  ${TALOMIR_RUNTIME_DIR}/settings/IniFile.cpp ${TALOMIR_RUNTIME_DIR}/settings/Profile.cpp
  ${TALOMIR_RUNTIME_DIR}/settings/SettingsStore.cpp ${TALOMIR_RUNTIME_DIR}/tables/Expression.cpp
  ${TALOMIR_RUNTIME_DIR}/tables/ExpressionParser.cpp ${TALOMIR_RUNTIME_DIR}/tables/ExpressionValue.cpp
  ${TALOMIR_RUNTIME_DIR}/tables/TextMatch.cpp)
add_library(talomir_runtime OBJECT ${TALOMIR_RUNTIME_SOURCES})
set_target_properties(talomir_runtime PROPERTIES POSITION_INDEPENDENT_CODE ON)
get_filename_component(TALOMIR_ROOT ${TALOMIR_RUNTIME_DIR}/.. ABSOLUTE)
target_include_directories(talomir_runtime PUBLIC ${TALOMIR_ROOT})
target_link_libraries(talomir_runtime PUBLIC Qt6::Core)
