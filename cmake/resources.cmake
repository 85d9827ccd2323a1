# luma_add_resources(<library> <qrc file>): compiles the resource file into objects that go
# into every executable linking <library>, so the resources register themselves there
# without Q_INIT_RESOURCE (a static library's unreferenced objects would be dropped).
function(luma_add_resources library qrc)
  set(objects ${library}_resources)
  add_library(${objects} OBJECT ${qrc})
  set_target_properties(${objects} PROPERTIES AUTORCC ON)
  target_link_libraries(${objects} PRIVATE Qt6::Core)
  target_link_libraries(${library} INTERFACE $<TARGET_OBJECTS:${objects}>)
endfunction()
