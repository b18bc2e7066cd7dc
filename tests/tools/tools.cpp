// Anchor of the shared test-tool library (which may hold no other source yet).
