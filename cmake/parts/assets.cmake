# The embedded asset record. The page's fallback address names the web host, a deployment setting,
# so the page is substituted first; the generator then compresses and hashes exactly the text that
# is served, and reruns whenever the page (or the generator) changes.
set(TESSIVAR_PAGE_SOURCE ${CMAKE_SOURCE_DIR}/dist/index.html)
set(TESSIVAR_PAGE ${CMAKE_BINARY_DIR}/generated/dist/index.html)
set(TESSIVAR_ASSET_RECORD ${CMAKE_BINARY_DIR}/generated/embedded_assets.cpp)
configure_file(${TESSIVAR_PAGE_SOURCE} ${TESSIVAR_PAGE} @ONLY)

# A host tool: it runs during the build, so it is built without the sanitizers of test builds.
add_executable(embed_assets ${CMAKE_SOURCE_DIR}/tools/embed_assets.cpp)
target_link_libraries(embed_assets PRIVATE PkgConfig::BROTLI PkgConfig::SODIUM)
if(TESSIVAR_SANITIZE OR TESSIVAR_FUZZ)
  target_compile_options(embed_assets PRIVATE -fno-sanitize=all)
  target_link_options(embed_assets PRIVATE -fno-sanitize=all)
endif()

add_custom_command(
  OUTPUT ${TESSIVAR_ASSET_RECORD}
  COMMAND embed_assets ${TESSIVAR_ASSET_RECORD} /index.html=${TESSIVAR_PAGE}
  DEPENDS embed_assets ${TESSIVAR_PAGE}
  COMMENT "Embedding the start page"
  VERBATIM)
target_sources(tessivar_lib PRIVATE ${TESSIVAR_ASSET_RECORD})
