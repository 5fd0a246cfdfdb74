# The Debian package, made by `cpack -G DEB` in the build folder: the installed
# tree under /usr, stripped, with dependencies found by dpkg-shlibdeps from
# the programs' libraries. Included from the top folder, where CPack reads
# its settings.

set(ROWDESK_MAINTAINER "rowdesk maintainers <maintainers@users.noreply.c-seed-a9f3606b.example>"
    CACHE STRING "The Debian package's maintainer: name <address>")
# The packaging's own revision: the package's version is the program's
# version, then this.
set(ROWDESK_DEBIAN_REVISION "1" CACHE STRING "The Debian package's revision")
set(ROWDESK_DEBIAN_VERSION "${PROJECT_VERSION}-${ROWDESK_DEBIAN_REVISION}")

set(CPACK_PACKAGE_NAME rowdesk)
set(CPACK_PACKAGE_VENDOR "The rowdesk developers")
set(CPACK_PACKAGE_CONTACT "${ROWDESK_MAINTAINER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_PACKAGE_RELEASE "${ROWDESK_DEBIAN_REVISION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "viewer and editor of one table of an SQLite or Access database
rowdesk opens one table of a database in a data grid: browse, sort, group,
filter and edit its records, with every posted or deleted record written
straight to the database.

SQLite files open for reading and writing. Database files of the .mdb and
the .accdb kind open read-only: each table is read by a small
helper program through libmdb, so that a damaged file ends in an error
message rather than a crash.")

include(CPack)
