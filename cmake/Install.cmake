# Install rules and packaging: filled in with the desktop integration.
