# Lets a build replace sdk/account/EncrypterSettings.inc (cipher seeds, password-hash
# affixes and separator) with a file of its own, e.g. one holding the account service's
# values that is kept out of the repository. Included from sdk/CMakeLists.txt after sf_sdk.
set(SF_ENCRYPTER_SETTINGS "" CACHE FILEPATH "Replacement for sdk/account/EncrypterSettings.inc")
if(SF_ENCRYPTER_SETTINGS)
  if(NOT EXISTS "${SF_ENCRYPTER_SETTINGS}")
    message(FATAL_ERROR "SF_ENCRYPTER_SETTINGS: no file ${SF_ENCRYPTER_SETTINGS}")
  endif()
  set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/Encrypter.cpp TARGET_DIRECTORY sf_sdk APPEND PROPERTY
    COMPILE_DEFINITIONS "SF_ENCRYPTER_SETTINGS=\"${SF_ENCRYPTER_SETTINGS}\"")
  set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/Encrypter.cpp TARGET_DIRECTORY sf_sdk APPEND PROPERTY
    OBJECT_DEPENDS "${SF_ENCRYPTER_SETTINGS}")
endif()
