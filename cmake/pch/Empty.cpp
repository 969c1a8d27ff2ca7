// Empty: the target exists to build the precompiled header its users share.
