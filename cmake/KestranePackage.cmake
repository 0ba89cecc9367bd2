# The Debian package: `cpack -G DEB` in a build tree configured with -DCMAKE_INSTALL_PREFIX=/usr
# makes kestrane_<version>_<arch>.deb with the program, kestrane-search, the SMB browse helper,
# the menu entry, the icon, the manual pages, the AppStream metainfo, the copyright file and the
# changelog (data/). The shared libraries it needs become its Depends (dpkg-shlibdeps); what it starts or
# loads at run time without linking it is listed below.
set(CPACK_PACKAGE_NAME kestrane)
set(CPACK_PACKAGE_VENDOR "Ravelin Software")
set(CPACK_PACKAGE_CONTACT "${KESTRANE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KESTRANE_HOMEPAGE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find computers on a Windows-style local network")
# The extended description as Debian wants it: lines of at most 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
    "Keeps a list of host names (with * wildcards, also matched against the
computers' comments) and IPv4 addresses, and searches the local network for
them: a full search walks the network neighbourhood (SMB browse list,
WS-Discovery, multicast DNS service discovery, NetBIOS node status) and shows
the matching computers as a tree; a quick search only resolves each item,
through the system resolver and the LAN's own name services (NetBIOS, LLMNR,
multicast DNS).

kestrane-search runs the same search from a terminal or a script.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's platform plugins (the window on X11 and Wayland) are loaded, not linked.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# Network folders open through the desktop's opener: gio (GLib) or xdg-open. The makers of the
# computers' hardware addresses come from the IEEE registry of ieee-data (without it, none).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libglib2.0-bin | xdg-utils, ieee-data")
include(CPack)
