#pragma once

namespace tolvi {

// What tells one of the program's loadable modules from the others. Each module's interface
// carries its own as `module`, which LoadableModule<Interface> loads by.
struct ModuleDescription
{
    const char *fileName; // "libtolvi_https.so"
    // The one symbol the module shows, which hands out its interface for as long as the
    // module stays loaded: a C name, so that it can be resolved by name, with a version in
    // it, so that a module from another build is refused rather than misused.
    const char *entryPoint;
    // The start of the one warning given when the module cannot be loaded: what the program
    // goes without. The reasons follow it.
    const char *unavailable;
};

} // namespace tolvi
