# Deployment settings: the one place where hosts, addresses and the update key are chosen.
# Override any of them at configure time with -D<NAME>=<value>.
set(TESSIVAR_WEB_HOST "tessivar.example" CACHE STRING "Host name of the product's web origin")
set(TESSIVAR_SUPPORT_MAILBOX "support@tessivar.example" CACHE STRING "Address of the support mailbox")
set(TESSIVAR_STORAGE_API_DOMAIN "storageapi.example" CACHE STRING "Storage provider's API domain")
set(TESSIVAR_RELEASE_HOST "releases.storageapi.example" CACHE STRING "Host that serves the release manifest")
set(TESSIVAR_APP_HOSTING_DOMAIN "apphosting.example" CACHE STRING "Application-hosting domain")
set(TESSIVAR_RELEASE_MANIFEST_URL "https://${TESSIVAR_RELEASE_HOST}/tessivar-public/releases/update.json"
    CACHE STRING "Address of the release manifest")
file(READ ${CMAKE_CURRENT_LIST_DIR}/../config/update_public_key.txt TESSIVAR_UPDATE_PUBKEY_DEFAULT)
string(STRIP "${TESSIVAR_UPDATE_PUBKEY_DEFAULT}" TESSIVAR_UPDATE_PUBKEY_DEFAULT)
set(TESSIVAR_UPDATE_PUBKEY "${TESSIVAR_UPDATE_PUBKEY_DEFAULT}" CACHE STRING
    "Base64 of the two-line minisign public-key file that updates are verified against")
# Test builds only: trust the end-to-end tests' own TLS certificate for the web host. Off in the product.
option(TESSIVAR_TRUST_TEST_CERTIFICATE "Trust the certificate in TESSIVAR_TEST_CERTIFICATE (tests only)" OFF)
set(TESSIVAR_TEST_CERTIFICATE "" CACHE FILEPATH "PEM certificate that a test build trusts for the web host")

configure_file(${CMAKE_CURRENT_LIST_DIR}/../config/deployment_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/deployment_settings.h @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/../config/product_version.h.in
               ${CMAKE_BINARY_DIR}/generated/product_version.h @ONLY)
