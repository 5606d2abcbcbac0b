# The configurations of the README's two commands, shared by them and by the
# CI check of their order. Sourced, not run.

# scripts/main.sh: the library and the tools, no tests.
main_options=(-DZEB_TESTS=OFF)
# scripts/test.sh: the tests on, whatever an earlier configuration of the
# same folder left in its cache.
test_options=(-DZEB_TESTS=ON)
# Every test run fails when it found no test to run.
ctest_options=(--output-on-failure --no-tests=error)
