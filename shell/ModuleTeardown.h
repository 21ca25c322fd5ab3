// The end of the module's life, at process exit or when the host closes the
// library, with whatever the host left alive. The module-wide objects are
// built at load in an order the linker chooses and destroyed in the reverse
// of it, and some give back into others (the model manager's materials
// into the texture manager, the loader threads read through the managers),
// so their destructors alone cannot be trusted with what is still held.
// A teardown armed once the host starts the module runs before every one of
// them and empties them in a defined order: the place's threads stopped,
// then the lightning definitions and the model records, whose textures and
// buffers go back into the managers below while those still stand, and the
// effect-set cache's map (never destroyed itself). What the host still
// holds (model handles, effect nodes, the shell) is not touched further:
// after unload nothing may call it, and the leak checker finds it through
// the host's own pointers.
#pragma once

// Arms the teardown; called by the factories before anything is made. The
// module-wide objects it empties are made first, so they are destroyed
// after it.
void ArmModuleTeardown();
