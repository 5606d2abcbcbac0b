# The built-in key record of the host link: the record a key file starts
# with before the host sends its own. Made at configure time from the
# installation's public key file (PEM, RSA 1024), its key identifier and its
# derivation secret. Only the public key is read; no private key belongs to
# the library.
function(zeb_host_key_record pem key_id secret out_file)
  find_program(ZEB_OPENSSL openssl REQUIRED)
  execute_process(COMMAND ${ZEB_OPENSSL} rsa -pubin -in ${pem} -noout -modulus
    OUTPUT_VARIABLE modulus RESULT_VARIABLE failed ERROR_VARIABLE error OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed)
    message(FATAL_ERROR "ZEB_HOST_PUBLIC_KEY ${pem}: not an RSA public key (${error})")
  endif()
  execute_process(COMMAND ${ZEB_OPENSSL} rsa -pubin -in ${pem} -noout -text
    OUTPUT_VARIABLE text OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REGEX REPLACE "^Modulus=" "" modulus "${modulus}")
  string(LENGTH "${modulus}" modulus_digits)
  if(NOT modulus_digits EQUAL 256)
    message(FATAL_ERROR "ZEB_HOST_PUBLIC_KEY ${pem}: the host key must have 1024 bits")
  endif()
  if(NOT text MATCHES "Exponent: [0-9]+ \\(0x([0-9a-fA-F]+)\\)")
    message(FATAL_ERROR "ZEB_HOST_PUBLIC_KEY ${pem}: no public exponent found")
  endif()
  set(exponent "${CMAKE_MATCH_1}")
  string(LENGTH "${exponent}" exponent_digits)
  # Right-aligned in its 128 bytes.
  math(EXPR pad "256 - ${exponent_digits}")
  string(REPEAT "0" ${pad} zeros)
  set(exponent "${zeros}${exponent}")
  if(NOT key_id MATCHES "^[0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F]$")
    message(FATAL_ERROR "ZEB_HOST_KEY_ID must be 4 hexadecimal digits (2 bytes)")
  endif()
  string(LENGTH "${secret}" secret_length)
  if(secret_length GREATER 15)
    message(FATAL_ERROR "ZEB_HOST_KEY_SECRET may have at most 15 characters")
  endif()
  string(HEX "${secret}" secret_hex)
  math(EXPR secret_pad "32 - 2 * ${secret_length}")
  string(REPEAT "0" ${secret_pad} secret_zeros)
  # id (2), reserved (2), 1024 little-endian (4), modulus, exponent, secret.
  set(record "${key_id}000000040000${modulus}${exponent}${secret_hex}${secret_zeros}")
  string(REGEX REPLACE "([0-9a-fA-F][0-9a-fA-F])" "0x\\1," bytes "${record}")
  file(CONFIGURE OUTPUT ${out_file} CONTENT
"// Made by cmake/HostKeyRecord.cmake from @pem@; do not edit.
#include \"host/RunExecute_NetPOSCrypto.h\"

const std::uint8_t* NetBuiltInKeyRecord() {
  static const std::uint8_t kRecord[NET_KEY_RECORD_SIZE] = {@bytes@};
  return kRecord;
}
" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${pem})
endfunction()
