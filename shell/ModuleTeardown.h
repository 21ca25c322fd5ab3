// The end of the module's life, at process exit or when the host closes the
// library, with whatever the host left alive. The module-wide objects are
// destroyed in the reverse of their making. The model manager makes the
// texture manager and the live sets its records give back into before
// itself, so a process that never made a shell ends cleanly on that order
// alone. A shell brings more (the place's loader threads read through the
// managers, lightning definitions hold textures of its device), so their
// destructors alone cannot be trusted with what is still held.
// A teardown armed once the host starts the module runs before every one of
// them and empties them in a defined order: the place's threads stopped,
// then the lightning definitions, the static meshes (no slot gives them
// back, so they are the module's to free) and the model records, whose
// textures and buffers go back into the managers below while those still
// stand, the effect-set cache's map and the record of refused handles
// (neither destroyed itself). What the host still holds and can give back
// (model handles, effect nodes, the shell) is not touched further: after
// unload nothing may call it, and the leak checker finds it through the
// host's own pointers.
#pragma once

// Arms the teardown; called by the factories before anything is made. The
// module-wide objects it empties are made first, so they are destroyed
// after it.
void ArmModuleTeardown();
