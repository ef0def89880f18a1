# Run by CPack after it made the packages (CPACK_POST_BUILD_SCRIPTS). CPack gives a package that
# holds a shared library a postinst and a postrm that call ldconfig; the library's package has
# the ldconfig trigger, which does that job and is what Debian asks for instead (lintian:
# maintscript-calls-ldconfig). The package is packed again without the two scripts, so it runs
# no script at all.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name ${package} NAME)
  if(NOT name MATCHES "^libwavheader[0-9]+_.*\\.deb$")
    continue()
  endif()
  set(tree ${package}.tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb -R ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE ${tree}/DEBIAN/postinst ${tree}/DEBIAN/postrm)
  # As CPack packs it: owned by root, gzip.
  execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip -b ${tree} ${package}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
