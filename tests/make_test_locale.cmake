# Compiles one locale into a folder for LOCPATH, so that tests of number
# texts run under a decimal-comma locale whichever locales the machine has.
# A failure is reported, not fatal: the tests that need the locale fail then.
#   cmake -DLOCALEDEF=... -DLOCALE=de_DE -DCHARMAP=UTF-8 -DOUT=<folder>/de_DE.UTF-8 -P make_test_locale.cmake
if(NOT LOCALEDEF)
  message(WARNING "localedef was not found; ${LOCALE}.${CHARMAP} is missing for the tests")
  return()
endif()
execute_process(COMMAND ${LOCALEDEF} -i ${LOCALE} -f ${CHARMAP} ${OUT}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
# localedef answers 1 when it only warned; the locale is made all the same.
if(NOT EXISTS ${OUT}/LC_NUMERIC)
  message(WARNING "localedef ${LOCALE}.${CHARMAP} failed (${result}): ${output}"
    "The tests under a decimal-comma locale will fail; the locale sources come with the 'locales' package.")
endif()
