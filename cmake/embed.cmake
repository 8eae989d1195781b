# zk_embed_file(target function name input): builds the bytes of `input` into
# `target` as `std::string_view zk::<function>()` and registers them at start
# as the embedded file `name` (read through the "incbin::" prefix).
function(zk_embed_file target function name input)
  set(out ${CMAKE_BINARY_DIR}/generated/embed_${function}.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${out} -DFUNCTION=${function} -DNAME=${name}
            -P ${CMAKE_SOURCE_DIR}/cmake/embed_file.cmake
    DEPENDS ${input} ${CMAKE_SOURCE_DIR}/cmake/embed_file.cmake
    COMMENT "Embedding ${name}")
  target_sources(${target} PRIVATE ${out})
endfunction()
