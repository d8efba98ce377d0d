# Run by cpack on the staged tree, before it is packed: every directory
# mode 755. The install makes directories under the umask of whoever runs
# cpack (CMake applies it even to its default directory permissions), and a
# package built under umask 027 would install /usr/share/havrel as 750, so
# that havrel run by anyone but root found no keru.dat. Files have their
# modes from the install rules already.
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(path IN LISTS staged)
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    file(CHMOD "${path}" DIRECTORY_PERMISSIONS
         OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
