# The crash tests: every command that writes a user's files, killed or failed at
# each of its writing system calls under strace (tests/crash/). They take seconds,
# so `make test` runs them too; this target runs them alone, with their counts.
PACKAGES += strace

.PHONY: crash-test

crash-test: build
	./build/default/tests/crash/crash_injection
