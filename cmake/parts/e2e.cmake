# End-to-end tests: the real program with local web servers (tests/e2e, python3 with its
# standard library only), each test on an Xvfb display of its own. Test builds that set
# TESSIVAR_TRUST_TEST_CERTIFICATE also trust one certificate for the web host and run the tests
# of the web origin's grants.
if(TESSIVAR_TRUST_TEST_CERTIFICATE)
  set(WEFT_E2E_CERTIFICATE "${TESSIVAR_TEST_CERTIFICATE}")
  if(NOT WEFT_E2E_CERTIFICATE)
    # One self-signed certificate for the web host, made once per build folder; the file holds
    # the key too, since the test servers present it.
    set(WEFT_E2E_CERTIFICATE ${CMAKE_BINARY_DIR}/e2e/test_certificate.pem)
    if(NOT EXISTS ${WEFT_E2E_CERTIFICATE})
      set(certificate_folder ${CMAKE_BINARY_DIR}/e2e)
      file(MAKE_DIRECTORY ${certificate_folder})
      execute_process(
        COMMAND openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes
                -keyout ${certificate_folder}/test_key.pem -out ${certificate_folder}/test_cert.pem -days 3650
                -subj /CN=${TESSIVAR_WEB_HOST} -addext subjectAltName=DNS:${TESSIVAR_WEB_HOST}
        RESULT_VARIABLE openssl_result OUTPUT_QUIET ERROR_QUIET)
      if(NOT openssl_result EQUAL 0)
        message(FATAL_ERROR "openssl could not make the test certificate")
      endif()
      file(READ ${certificate_folder}/test_cert.pem certificate_text)
      file(READ ${certificate_folder}/test_key.pem key_text)
      file(WRITE ${WEFT_E2E_CERTIFICATE} "${certificate_text}${key_text}")
    endif()
  endif()
  # On the one file that reads them, so a test build shares every other object with the product's.
  set_source_files_properties(${CMAKE_SOURCE_DIR}/weft/linux/web_context_gtk.cpp
    PROPERTIES COMPILE_DEFINITIONS
    "WEFT_TRUSTED_TEST_CERTIFICATE=\"${WEFT_E2E_CERTIFICATE}\";WEFT_TRUSTED_TEST_HOST=\"${TESSIVAR_WEB_HOST}\"")
endif()
# Compiled on its own in unity builds too, test build or not, so both group the other files alike.
set_source_files_properties(${CMAKE_SOURCE_DIR}/weft/linux/web_context_gtk.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

find_package(Python3 COMPONENTS Interpreter)
if(NOT Python3_Interpreter_FOUND)
  return()
endif()

# weft_add_e2e_test(<name> <script> [arguments...]): a test of the e2e label that runs
# tests/e2e/<script> with --binary <the program> and the given arguments.
function(weft_add_e2e_test name script)
  add_test(NAME ${name}
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/e2e/${script} --binary $<TARGET_FILE:tessivar> ${ARGN})
  set_tests_properties(${name} PROPERTIES LABELS e2e TIMEOUT 180 SKIP_RETURN_CODE 77)
endfunction()

weft_add_e2e_test(e2e_start_page start_page_test.py --out ${CMAKE_BINARY_DIR}/e2e)
if(TESSIVAR_TRUST_TEST_CERTIFICATE)
  set(web_origin_arguments --certificate ${WEFT_E2E_CERTIFICATE} --web-host ${TESSIVAR_WEB_HOST})
  weft_add_e2e_test(e2e_web_origin_grants web_origin_grants_test.py ${web_origin_arguments})
  weft_add_e2e_test(e2e_backup_commands backup_commands_test.py ${web_origin_arguments})
  weft_add_e2e_test(e2e_menu_and_launch_link menu_and_launch_link_test.py ${web_origin_arguments})
  weft_add_e2e_test(e2e_link_clicks link_clicks_test.py ${web_origin_arguments})
  weft_add_e2e_test(e2e_deep_messages deep_messages_test.py ${web_origin_arguments})
  weft_add_e2e_test(e2e_page_file_system page_file_system_test.py ${web_origin_arguments})
endif()
