# Sanitizer builds: filled in with the hardening work.
