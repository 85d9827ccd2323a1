# The core (model, engine, project, the settings pass, built-in nodes, plugin host, base, remote
# control) runs without a display: configuring fails when one of its libraries links Qt Widgets,
# directly or through another library.

# Appends to out_var every target that target links, directly or not.
function(luma_linked_targets target out_var)
  set(seen ${${out_var}})
  get_target_property(type ${target} TYPE)
  set(links)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(direct ${target} LINK_LIBRARIES)
    if(direct)
      list(APPEND links ${direct})
    endif()
  endif()
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  if(interface)
    list(APPEND links ${interface})
  endif()
  foreach(link IN LISTS links)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
    if(NOT TARGET ${link} OR link IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${link})
    luma_linked_targets(${link} seen)
  endforeach()
  set(${out_var} ${seen} PARENT_SCOPE)
endfunction()

function(luma_check_no_widgets)
  foreach(target IN LISTS ARGN)
    set(linked)
    luma_linked_targets(${target} linked)
    if(Qt6::Widgets IN_LIST linked)
      message(FATAL_ERROR "${target} links Qt6::Widgets; the core must run without a display")
    endif()
  endforeach()
endfunction()

luma_check_no_widgets(luma_model luma_exprs luma_engine luma_project luma_locale luma_lui
                      luma_pluginhost luma_nodes luma_base luma_remote)
