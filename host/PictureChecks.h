// Whether the pictures and textures a scene needs load, asked before the
// frames so that damaged data stops the demo with its name instead of
// leaving holes in the frames.
#pragma once

#include <string>
#include <vector>

class IKDrawShell;

// A picture by the name and image type the shell's image cache takes.
struct NeededPicture {
    std::string name;
    int type;  // kJpegImage or kSpriteImage
};
constexpr int kJpegImage = 0;
constexpr int kSpriteImage = 1;

// True when every picture loads through the shell's image cache; otherwise
// prints the first that does not and returns false.
bool PicturesLoad(IKDrawShell* shell, const std::vector<NeededPicture>& pictures);
// True when the file loads as a texture on the shell's device, as the
// module's effects load theirs.
bool TextureLoads(IKDrawShell* shell, const char* name);
// True when every file loads as a texture; otherwise prints the first that
// does not and returns false.
bool TexturesLoad(IKDrawShell* shell, const std::vector<const char*>& names);
