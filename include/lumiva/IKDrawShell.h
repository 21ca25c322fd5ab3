// The drawing shell as the host sees it: 166 operations in a fixed slot
// order, no virtual destructor. The host calls every operation by its slot,
// so nothing may be inserted, removed or reordered here.
//
// What a host does first, in this order:
//   1. g_SetRootPath (its data folder, lumiva/basrel/DataRoot.h) and
//      g_SetMainHWnd (its main window, lumiva/basrel/HostGlobals.h). The shell
//      reads its settings files when it is made, and Create needs the window.
//   2. CreateLumivaShell4() (lumiva/LumivaExports.h) makes the shell, without
//      a device. One shell at a time: make the next after the last's Release.
//   3. Create (a device for the main window) or CreateWindowed (a device for
//      a window of the host's choice). On false the log says why; until one
//      succeeds, whatever needs the device does nothing or fails.
//   4. Each frame: BeginFrame, the draws, EndFrame (which presents).
//   5. Release, once; the pointer is dead afterwards.
// Call every operation from one host thread. Units unless an operation says
// otherwise: screen points and sizes in pixels of the back buffer, origin
// top-left; scene points in the world units the camera looks at (x, y on the
// ground, z up); times in milliseconds; colours 32-bit ARGB (0xAARRGGBB).
// HRESULT results are 0 or E_FAIL. Records the host fills:
// lumiva/PrimitiveRecords.h and lumiva/TextHostRecords.h.
//
// Paths: every file name the shell takes, to read or to write, is a
// data-root path (lumiva/basrel/DataRoot.h) and stays under the folder
// g_SetRootPath gave. A leading backslash or slash starts at that root and
// any other name at the current file path (the root unless g_SetFilePath
// moved it); a name that climbs above the root fails. A host's absolute
// path is no way out: SaveScreenShot("/tmp/a.bmp", ...) writes
// <root>/tmp/a.bmp, making the folders, and returns true. A picture's name
// is the data-root path of its file, or the name CreateImage gave it.
#pragma once

#include <windows.h>
#include <d3d9.h>

#include <cstdint>

#include "lumiva/MachineRecords.h"

class KParticleSystem;
class KModelProxy;
class IK3DEffectNode;
class KLightning;
class KLightningSet;
class K3DEffectInstance;
class KChannelMagic;
class KStaticMesh;
class KImageCache;
class ITextImageHandler;
struct KTextRect;
struct KColorRect;
struct KPrimPicture;

using KHostCallback = void (*)();

class IKDrawShell {
public:
    // --- Present exclusion, screen mapping and the free camera ---
    // While `on`, EndFrame presents only the four bands of the back buffer around this rectangle (pixels),
    // leaving the screen inside it as it was. An enabled SetWindowPresentExclusion (154) takes precedence.
    /*   0 */ virtual void SetPresentExclusion(BYTE on, int left, int top, int right, int bottom) = 0;
    // View point to screen pixel, in place: x - viewX + width / 2, y - viewY + height / 2, with the view
    // origin of the last BeginFrame. Both pointers are required.
    /*   1 */ virtual void ViewToScreen(int* x, int* y) = 0;
    // Draws the debug mesh (one file for every id, loaded on first use of an id) at scene point (a, b, 0),
    // lit, turning a little each call. Nothing before Create.
    /*   2 */ virtual void RenderDebugMeshes(WORD id, DWORD a, DWORD b) = 0;
    // Free camera on (nonzero) or off. While on, BeginFrame looks at the free-camera point (4, 5) instead of
    // its focus, and SetOption(4) zooms out at most to SetFreeCameraZoomLimit.
    /*   3 */ virtual void SetFreeCamera(BYTE on) = 0;
    // Moves the free-camera point by `amount` scene units: direction 0 toward -y, 1 +y, 2 -x, 3 +x; other
    // directions do nothing.
    /*   4 */ virtual void MoveFreeCamera(BYTE direction, WORD amount) = 0;
    // Sets the free-camera point (scene units).
    /*   5 */ virtual void SetFreeCameraTarget(float x, float y, float z) = 0;
    // True when screen pixel (screenX, screenY) lies strictly inside the box between the projections of
    // point 2 (right, top) and point 3 (left, bottom), with the last BeginFrame's camera. Point 1 is ignored.
    /*   6 */ virtual bool HitTestBox(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3,
                                      float z3, int screenX, int screenY) = 0;

    // --- Render-state sets, the device and the quad table ---
    // Saves 12 render and sampler-0 states and sets billboard ones: no culling or lighting, z test on without
    // z writes, alpha blending, wrap addressing, linear filters. One saved set: a second Begin overwrites it.
    // The argument is ignored; nothing without a device.
    /*   7 */ virtual void BeginBillboardState(DWORD ignored) = 0;
    // Puts back the states BeginBillboardState saved. The argument is ignored.
    /*   8 */ virtual void EndBillboardState(DWORD ignored) = 0;
    // True while the shell has a device (made by Create or CreateWindowed, or adopted by AttachDevice).
    /*   9 */ virtual bool HasDevice() = 0;
    // Releases the 343 quad-table entries (CreateTableQuad) and clears IsQuadTableReady.
    /*  10 */ virtual void ReleaseQuadTable() = 0;
    // 1 once CreateTableQuad filled an entry since the table was last released, else 0.
    /*  11 */ virtual BYTE IsQuadTableReady() = 0;
    // Camera distance = 2200 + (4500 - 2200) x factor: 0 nearest, 1 farthest. A factor giving no finite
    // distance is ignored. The zoom limit of SetZoom stays.
    /*  12 */ virtual void SetZoomFactor(float factor) = 0;
    // Highest zoom fraction that SetOption(4) reaches while the free camera is on (default 5.0).
    /*  13 */ virtual void SetFreeCameraZoomLimit(float limit) = 0;
    // Stores a value that nothing reads: no effect.
    /*  14 */ virtual void SetReservedValue(DWORD value) = 0;
    // Saves the current render target as DXT5 "ScreenShot.DDS" in the current file path (the data root
    // unless g_SetFilePath moved it). Nothing without a device or while it is lost.
    /*  15 */ virtual void SaveScreenShotDDS() = 0;

    // --- Particle systems and the shell's life ---
    // A new particle system: preset 0 sparks spreading upward, 1 motes rising from a box, other values no
    // emitter. Module-wide; give it back with ReleaseParticleSystem. Null when out of memory. At the shell's
    // Release its buffers and texture are given back; it lives on, grows buffers on the next shell's device
    // and draws untextured until SetTexture gives it a texture of that device.
    /*  16 */ virtual KParticleSystem* CreateParticleSystem(int preset) = 0;
    // Destroys *holder and nulls it. A null, or a system the module no longer holds (given back before), is
    // left alone, the latter with a log line. Any shell can give back any shell's system.
    /*  17 */ virtual void ReleaseParticleSystem(KParticleSystem** holder) = 0;
    // Shuts the shell down and deletes it: its fonts, pictures, ribbons, lightning definitions (pointers from
    // LoadLightning dangle) and device objects go, the gamma ramp comes back, the device is released. Objects
    // of the module-wide factories survive until given back, without what they held on this device (see
    // "Factories"): a model still held keeps its mesh and material set, and with them the device's memory,
    // until it is given back, but no later shell draws it; particle systems lose their buffers and texture;
    // static meshes are emptied. Called from inside a host callback of the shell's, it completes when that
    // call returns.
    /*  18 */ virtual void Release() = 0;

    // --- Device creation, display modes and device objects ---
    // Makes the device for the host's main window. First: g_SetMainHWnd(window); without it Create returns
    // false and logs "[D3DRender]No main window: call g_SetMainHWnd before Create!" (set it and call again).
    // The back buffer is 800 x 600, or 1024 x 768 after SetLargeScreen(1), whatever width and height say;
    // they size the window's client area and the screen target. fullScreen nonzero: full screen; windowed,
    // the window is centred on the desktop and left hidden (show it). The last two arguments are ignored.
    // False on any failure, with the reason logged; device-choice failures also show a message box.
    /*  19 */ virtual bool Create(int width, int height, BYTE fullScreen, DWORD ignored1, DWORD ignored2) = 0;
    // Resets the device full screen (fullScreen nonzero) or windowed and restyles the main window, shown
    // unless keepHidden. width and height are ignored: 800 x 600, or 1024 x 768 after SetLargeScreen(1).
    // InvalidateDeviceObjects first and RestoreDeviceObjects after (ToggleWindowMode does all three).
    // False when the reset fails, or when no display mode fits (the device is then released).
    /*  20 */ virtual bool ChangeDisplayMode(int width, int height, BYTE fullScreen, BYTE keepHidden) = 0;
    // Sets the default states: alpha blending (source alpha), no z, lighting, culling or fog, stage 0
    // texture x diffuse, linear filters. Nothing without a device.
    /*  21 */ virtual void SetDefaultRenderStates() = 0;
    // Makes a windowed device drawing into `window`, which becomes the shell's window (g_SetMainHWnd is not
    // needed), with a width x height back buffer in the desktop's format. False, with the reason logged, for
    // a null window or any failure. ResizeBackBuffer changes the size later.
    /*  22 */ virtual bool CreateWindowed(int width, int height, HWND window) = 0;
    // Resets the device to a width x height back buffer and sets the default states again; the window is
    // ignored. InvalidateDeviceObjects first, RestoreDeviceObjects after. False without a device or when the
    // reset fails.
    /*  23 */ virtual bool ResizeBackBuffer(int width, int height, HWND ignored) = 0;
    // The Direct3D device, or null before Create. No reference is added: do not release it.
    /*  24 */ virtual IDirect3DDevice9* GetDevice() = 0;
    // Adopts a device made elsewhere, taking over the caller's reference; the shell's own device is
    // released. Then makes the device objects. Null is ignored.
    /*  25 */ virtual void AttachDevice(IDirect3DDevice9* device) = 0;
    // Makes the shell's managed-pool objects (composition textures, [Cool] settings, the place-map target
    // picture); Create calls it. E_FAIL without a device or when a texture cannot be made.
    /*  26 */ virtual HRESULT InitDeviceObjects() = 0;
    // Releases what InitDeviceObjects made and every cached picture; Release calls it. Returns 0.
    /*  27 */ virtual HRESULT DeleteDeviceObjects() = 0;
    // Releases the default-pool objects (picture and glyph textures, ribbons, the quad table, the screen
    // target) before a device reset. E_FAIL when the image cache or the texture manager fail.
    /*  28 */ virtual HRESULT InvalidateDeviceObjects() = 0;
    // Makes them again after the reset and sets the default states, viewport and projection. E_FAIL while
    // the device is lost or when something cannot be made yet: call again later.
    /*  29 */ virtual HRESULT RestoreDeviceObjects() = 0;
    // Makes the texture of picture `name` (type 0 JPEG, loaded from that data-root path when not cached, or 2
    // blank; not 1, sprite) the render target.
    // fileId 0 is found from the name; indexHint (may be null) is an in/out lookup hint. Returns the old
    // target holding one reference: set it back (GetDevice()->SetRenderTarget(0, it)) and release it. Null
    // when nothing changed.
    /*  30 */ virtual IDirect3DSurface9* SetRenderTargetImage(const char* name, DWORD fileId, int16_t* indexHint,
                                                              WORD type) = 0;

    // --- Text. A font id is also the text's size in pixels (see CreateFont) ---
    // Puts a font under `id` in the 20-entry font table, replacing that id's. The id (1..4096) is also the
    // text's size in pixels: text calls advance id pixels per double-byte character (id / 2 per single byte)
    // and id + 1 per line, whatever the face's size, so ids 1 and 2 pile every glyph on one spot; give the id
    // of the face's height. descriptor: "@face,height,width,gray,mono" a GDI face, "#n" shares font n, else
    // the data-root path of a bitmap font file. `unused` is ignored. Needs Create. False while the device is
    // lost, for an id out of range, a bad descriptor or a full table.
    /*  31 */ virtual bool CreateFont(const char* descriptor, int unused, int id) = 0;
    // Draws `length` bytes of text (-1: up to its NUL) with font `id`, whose id is its size in pixels
    // (CreateFont). z == kScreenZ (-32767, lumiva/TextHostRecords.h): (x, y) is the top-left on screen, and an
    // x or y of INT32_MIN keeps the pen where this font's last text ended; any other z makes (x, y, z) a scene
    // point, projected with the last BeginFrame's camera. gradient: RGB of the glyphs' lower edge (colour's
    // alpha), 0 for none. Breaks lines at '\n' and at wrapWidth pixels (0: none). In a frame; nothing while
    // the device is lost.
    /*  32 */ virtual void OutputText(int id, const char* text, int length, int x, int y, DWORD colour, int wrapWidth,
                                      int z, DWORD gradient) = 0;
    // OutputText with float coordinates: z == float(kScreenZ) (-32767.0, lumiva/TextHostRecords.h) is a
    // screen point that may fall between pixels; any other z makes (x, y, z) a projected scene point.
    /*  33 */ virtual void OutputTextEx(int id, const char* text, int length, float x, float y, DWORD colour,
                                        int wrapWidth, float z, DWORD gradient) = 0;
    // Pixels of the text's runs and inline pictures over all its lines, laid out at font size `id` in
    // lines of `width` pixels (text control codes obeyed). Needs no font; 0 for an id outside 1..4096.
    /*  34 */ virtual int GetTextExtent(int id, const char* text, int length, int width) = 0;
    // Draws `length` bytes of text in the text box `rect` (KTextRect: rect->z == kScreenZ for a screen
    // point, else a projected scene point), in lines of `width` pixels at font `id`'s size, obeying control
    // codes (colours, underlines, inline pictures from the SetTextImageHandler handler). Writes the screen
    // point used back into rect. Returns the lines drawn; 0 for no font or rect, or a lost device.
    /*  35 */ virtual int OutputTextInRect(int id, KTextRect* rect, const char* text, int length, int width) = 0;
    // OutputTextInRect reading the scene point from rect->fx, fy, fz and drawing with float pens
    // (pictures through the handler's DrawPictureF).
    /*  36 */ virtual int OutputTextInRectEx(int id, KTextRect* rect, const char* text, int length, int width) = 0;
    // Byte offset of the text under screen pixel (x, y) in the box laid out as OutputTextInRect would; -1
    // without a font or rect. Writes the box's screen point back into rect.
    /*  37 */ virtual int HitTestText(int x, int y, int id, KTextRect* rect, const char* text, int length,
                                      int width) = 0;
    // Releases the font under `id`; nothing when there is none.
    /*  38 */ virtual void ReleaseFont(int id) = 0;

    // --- Named pictures in the shell's image cache ---
    // A name is the data-root path of the picture's file, or the name CreateImage gave; lookups by a file's
    // path load the picture when it is not cached.
    // Makes a blank picture `name` of width x height pixels (0..1024), a texture that can be drawn into
    // (SetRenderTargetImage, DrawImage): type 0 in GetPictureTextureFormat, 2 A8R8G8B8. withSystemCopy
    // nonzero adds the copy LockImage needs. Returns its file id; 0 for a name in use, another type, no
    // device or a lost one.
    /*  39 */ virtual DWORD CreateImage(const char* name, int width, int height, int type, BYTE withSystemCopy) = 0;
    // Drops picture `name` from the cache, made or loaded; false when there is none.
    /*  40 */ virtual bool RemoveImage(const char* name) = 0;
    // Drops every cached picture, made and loaded alike.
    /*  41 */ virtual void ReleaseAllImages() = 0;
    // Locks the system copy of a picture made with CreateImage(..., withSystemCopy 1) and returns its
    // pixels, or null. info (may be null) gets 5 int32: width, height, pitch in bytes, 2 when 16-bit screens
    // are R5G6B5 else 1, and the pointer's low 32 bits. UnlockImage when done.
    /*  42 */ virtual void* LockImage(const char* name, int32_t* info) = 0;
    // Unlocks that copy and uploads it to the picture's texture. The second argument is ignored.
    /*  43 */ virtual void UnlockImage(const char* name, DWORD unused) = 0;
    // Fills 7 int16 about picture `name` loaded as type 0 (JPEG) or 1 (sprite), loading it if needed: frame
    // count, header word at byte 18, width, height, centre x, centre y, word at byte 16 (JPEG: 1, 0, w, h, 0,
    // 0, 1). False for another type or no picture. This is how a host loads a picture ahead: the
    // DrawPrimitives lists load at most 4 new pictures between two EndFrames (lumiva/PrimitiveRecords.h,
    // "Loading"), and this call is not held back by that limit (only by SetImageLoadThrottle's, while it is
    // on). Call it for every picture the first frames draw, before the first BeginFrame: its loads count
    // toward the lists' limit until the next EndFrame. A sprite loads with its frame 0.
    /*  44 */ virtual bool GetImageInfo(const char* name, int16_t* values, int type) = 0;
    // Frame `frame` of picture `name`: offset (2 int32, required) and size (2 int32, may be null); a sprite
    // (type 1) gives the frame's own, a JPEG (0) 0, 0 and its size. False for no picture, another type or a
    // frame out of range.
    /*  45 */ virtual bool GetImageFrameRect(const char* name, int frame, int32_t* offset, int32_t* size, int type) = 0;
    // Alpha 0..255 at pixel (x, y) of frame `frame` of a sprite (type 1); a JPEG (0) gives 255 inside it and
    // 0 outside. 0 for no picture, another type or a lost device.
    /*  46 */ virtual int GetImageAlphaAt(const char* name, int frame, int x, int y, int type) = 0;
    // No effect.
    /*  47 */ virtual void SetImageCacheParam(int a, int b) = 0;
    // No effect; returns false.
    /*  48 */ virtual bool Reserved48(DWORD a, DWORD b, DWORD c) = 0;

    // --- Drawing records, frames and view ---
    // Draws `count` records of one KPrimitiveType (lumiva/PrimitiveRecords.h). screenSpace nonzero: points
    // are screen pixels, else scene points projected with the frame's camera; floatCoords nonzero reads the
    // points' float forms. opacity (0..100 percent, -1 none) and brightness (negative: full) tint the JPEG
    // pictures of types 4 and 18 only. Types 17 and 23 read one record; 8, 11 and 16 draw nothing; type 7
    // draws only in screen space. In a frame; nothing while the device is lost. What a picture record's
    // colour and blend mode do depends on the picture's kind and the type (lumiva/PrimitiveRecords.h,
    // "Pictures"): a JPEG picture in a screen list of type 3 or 6 takes the colour only in blend mode 0. A
    // picture is loaded on first use, at most 4 new ones between two EndFrames; the rest draw nothing until a
    // later frame ("Loading" there; GetImageInfo loads one ahead).
    /*  49 */ virtual void DrawPrimitives(int count, void* records, DWORD type, int screenSpace, BYTE floatCoords,
                                          int opacity, float brightness) = 0;
    // Pastes the picture of one KPrimPicture record onto the back buffer in software (near-black pixels
    // darken instead of covering); the capture slots read that surface.
    /*  50 */ virtual void CompositePictureToCapture(void* record) = 0;
    // Draws `count` 208-byte KPrimPicture records into the texture of picture targetName (a JPEG or one made
    // by CreateImage): type must be 3, and only sprites of blend modes 0, 1, 2 and 4 are drawn, at point A in
    // the target's pixels. a and b hold the bits of float x and y scales. Writes each record's fileId and
    // indexHint back; the render target comes back after.
    /*  51 */ virtual void DrawImage(int count, void* records, DWORD type, const char* targetName, DWORD targetFileId,
                                     int16_t* targetIndexHint, DWORD a, DWORD b) = 0;
    // Clears the texture of a JPEG or blank picture to 0 (transparent black). Nothing while the device is lost.
    /*  52 */ virtual void ClearImage(const char* name, DWORD fileId, int16_t* indexHint) = 0;
    // Aims the view at map point (x, y) at `height`: sets the screen offset ScreenToMap adds and the
    // pending view centre (x, y - 65, height), which each BeginFrame moves half the way to (CommitViewCenter:
    // all the way). The view starts at (0, 0, 0): after aiming it at a new place, CommitViewCenter, or the
    // first frames show the view on its way there. Returns 1; 0, changing nothing, while the device is lost.
    /*  53 */ virtual int SetViewCenter(int x, int y, int height) = 0;
    // True when name is not empty and the device is not lost. The other six arguments are ignored.
    /*  54 */ virtual bool CanDraw(const char* name, DWORD a, DWORD b, DWORD c, DWORD d, DWORD e, DWORD f) = 0;
    // Starts a frame; needs Create. Handles a lost device (nothing is drawn until it is back), clears target
    // and depth to clearColour unless clearMode is 101, points the camera at `focus` (a model; null: the view
    // centre, which first moves half the way to SetViewCenter's pending centre; the free camera while on)
    // and begins the scene. With SetOption(2) the frame draws into the screen target instead. Every draw
    // goes between this and EndFrame.
    /*  55 */ virtual void BeginFrame(int clearMode, DWORD clearColour, KModelProxy* focus) = 0;
    // Ends the frame and presents it: whole, or around the rectangle of slot 154 or 0. Nothing is presented
    // while the device is lost. With ShowDebugInfo=1 ([Client] of config.ini) it also writes the frame rate.
    /*  56 */ virtual void EndFrame() = 0;
    // Screen pixel to map point at `height`, in place. Orthographic: adds SetViewCenter's screen offset
    // (y doubled); perspective: where the ray through the pixel meets z = height (unchanged if never).
    /*  57 */ virtual void ScreenToMap(int* x, int* y, int height) = 0;
    // Copies the ground light grid: 48 x 96 ARGB colours (4608 DWORDs, rows of 48), one per 32 x 32 unit
    // cell from (originX, originY). Null colours turns the grid off; SetOption(0, 1) turns it on.
    /*  58 */ virtual void SetLightColorGrid(int originX, int originY, const DWORD* colours) = 0;
    // value is taken as a byte. Options: 0 ground light grid on/off; 1 perspective (nonzero) or orthographic
    // projection, eased over 1.5 to 3.2 s; 2 a screen-size render target for the frames on/off; 3 zoom to
    // value / 255 of the camera range; 4 zoom out, 5 zoom in, a tenth of the range; 7 nonzero makes option 1
    // take effect at once; 8 light glow on (drawn now) or off. 6 and others do nothing.
    /*  59 */ virtual void SetOption(int option, DWORD value) = 0;
    // Returns `given` when nonzero; else 450000 / camera distance (100 farthest, 204 nearest), also
    // written to *out (may be null).
    /*  60 */ virtual int GetZoomPercent(int given, int* out) = 0;
    // Registers the host's inline-picture handler; text calls may call it. Returns 0. Remove it before it
    // dies.
    /*  61 */ virtual int SetTextImageHandler(ITextImageHandler* handler) = 0;
    // Forgets `handler` when it is the registered one. Returns 0.
    /*  62 */ virtual int RemoveTextImageHandler(ITextImageHandler* handler) = 0;

    // --- Screenshots, brightness and reserved slots ---
    // Saves what the last present put on screen (the main window's client area; full screen: the screen)
    // to `path`: a 24-bit BMP when jpeg is 0, else a JPEG of `quality` (0..100). `path` is a data-root path
    // like every path the shell takes: the file lands under the data root, missing folders made, and an
    // absolute path becomes folders under it ("/tmp/a.bmp" writes <root>/tmp/a.bmp and returns true). False
    // for an empty path, one climbing above the root, no device, a lost one or a failed write.
    /*  63 */ virtual bool SaveScreenShot(const char* path, int jpeg, int quality) = 0;
    // Sets the device gamma ramp for level 0..100: 50 identity, lower darker, higher brighter. Other
    // levels, or no device, do nothing.
    /*  64 */ virtual void ApplyBrightness(int level) = 0;
    // Stores level 0..100 (others ignored; default 60), the opacity percent of the scene place's map
    // picture. The gamma ramp does not change (ApplyBrightness does that).
    /*  65 */ virtual void SetBrightness(int level) = 0;
    // No effect; returns b.
    /*  66 */ virtual DWORD Reserved66(DWORD a, DWORD b) = 0;

    // --- Factories ---
    // Models, effect nodes, effect instances, lightning sets, beams and particle
    // systems are module-wide: each outlives the shell that made it until the host
    // gives it back through the matching Release* (through any shell, before or
    // after the maker's Release). Effect nodes, effect instances and beams draw
    // under the next shell. What held objects of the maker's device loses them
    // at its Release: a kept model is refused by every slot of a later shell
    // that would draw it (make models again under the next shell, which loads
    // their files afresh on its device), a lightning set draws nothing, a
    // particle system draws untextured until given a texture of the new device.
    // Lightning definitions, ribbons, fonts and pictures belong to the shell and
    // go with its Release; static meshes are emptied by it.
    //
    // A new model handle loaded from "name.mesh" and "name.mtl" (name a data-root path; a .mesh or .mtl
    // ending is replaced; a .dts name loads that shape); null or "" gives an empty model. Needs Create. Null
    // when a file fails to load or the name has 295 bytes or more. Module-wide: give it back with
    // ReleaseModel. Models share a mesh or material set loaded from the same file only while made on the same
    // device. Kept past this shell's Release, the model still takes positions and animations and goes back
    // through any shell's ReleaseModel, but loads no mesh or material set and draws nothing: DrawPrimitives
    // types 12 and 19, RenderOwnViewPass and the handle's UpdateTree, UpdateBindEffects and DrawShadow refuse
    // it with a log line "[Scene]<operation>: a model not of this shell's device". The handle has no
    // operations a host calls through these headers; it goes to the operations that take a KModelProxy*:
    // DrawPrimitives types 12 and 19 (KPrimModel), BeginFrame's focus, RenderOwnViewPass,
    // PrepareOffscreenView's records, the scene place's RegisterModel and UnregisterModel, the answers to
    // IScenePlaceHost's FindObjectModel and GetLinkedModel, IK3DSceneNode::SetAttachedModel, and back to
    // ReleaseModel. The model stands at world (0, 0, 0) until the scene place moves it. To show it where the
    // host wants: add an object with the place's AddObject(kind, id, x, y, z, flags), with a paint pass in
    // flags (a map loaded, (x, y) near the focus); answer FindObjectModel(kind, id, 3) for it with this
    // handle, and the place puts the model where the object stands and moves it with each UpdateObject; draw
    // it from the host's PaintObject for that object with a type-12 record (computeTransform 1), so it takes
    // its place among the place's objects. A type-12 record outside PaintObject, in a frame, draws it at its
    // last place.
    /*  67 */ virtual KModelProxy* CreateModel(const char* fileName) = 0;
    // A new effect node for an effect file (a data-root path); the file's effect set is cached by name and
    // shared. Null for a null or empty name or a file that does not load. The second argument is ignored.
    // Module-wide: give it back with ReleaseEffectNode.
    /*  68 */ virtual IK3DEffectNode* CreateEffectNode(const char* fileName, DWORD unused) = 0;
    // Destroys an effect node (any shell's). A null, or one given back before, is left alone (the latter
    // logged). From inside a host callback the release waits until that call returns.
    /*  69 */ virtual void ReleaseEffectNode(IK3DEffectNode* node) = 0;
    // The effect file's (a data-root path) duration in ms, read from its header without loading it; 0 if
    // unreadable.
    /*  70 */ virtual DWORD ReadEffectHeader(const char* fileName) = 0;
    // The lightning definition of fileName (a data-root path), loaded on first use and shared by name; each
    // call counts one user. Null when it does not load. It belongs to the shell: give it back through
    // UnloadLightning before the shell's Release, or it is destroyed with the shell; a later shell's
    // DrawPrimitives refuses the dead pointer (logged), but calling its own SetStart reads freed memory.
    /*  71 */ virtual KLightning* LoadLightning(const char* fileName) = 0;
    // Gives back one LoadLightning of fileName; the definition goes with the last one.
    /*  72 */ virtual void UnloadLightning(const char* fileName) = 0;
    // A new lightning set from an ini file (a data-root path) of lightning definitions; null when it does not
    // load. Module-wide: give it back with ReleaseLightningSet. Its definitions go with the shell's Release,
    // after which it draws nothing.
    /*  73 */ virtual KLightningSet* CreateLightningSet(const char* fileName) = 0;
    // Destroys a lightning set (any shell's). A null, or one given back before, is left alone (logged).
    /*  74 */ virtual void ReleaseLightningSet(KLightningSet* set) = 0;
    // A new effect instance over the file's (a data-root path) cached effect set; a null or empty name gives
    // one on a new empty set. Null when the file does not load. Module-wide: give it back with
    // ReleaseEffectInstance.
    /*  75 */ virtual K3DEffectInstance* CreateEffectInstance(const char* fileName) = 0;
    // Destroys an effect instance (any shell's). A null, or one given back before, is left alone (logged).
    /*  76 */ virtual void ReleaseEffectInstance(K3DEffectInstance* instance) = 0;
    // Gives back one reference of a model handle (any shell's); true when that was the last and the model
    // is gone. An unknown or given-back handle is refused (false, logged). From inside a host callback the
    // release waits until that call returns (true when it will be the last). A model kept past its maker's
    // Release goes back the same way; the mesh and material set it held on the old device are freed by the
    // next EndFrame or shell Release, and the old device with the last of them.
    /*  77 */ virtual bool ReleaseModel(KModelProxy* model) = 0;

    // --- Stored values, presents outside the frame loop, off-screen views ---
    // Clears the world-offset flag. The argument is ignored.
    /*  78 */ virtual void ClearWorldOffset(DWORD ignored) = 0;
    // The world-offset flag: always 0, as no operation sets it, so the projections never add the world
    // offset.
    /*  79 */ virtual BYTE HasWorldOffset() = 0;
    // Stores a byte for the host (default 1); the shell does not read it.
    /*  80 */ virtual void SetClientFlag(BYTE flag) = 0;
    // The byte SetClientFlag stored.
    /*  81 */ virtual BYTE GetClientFlag() = 0;
    // The device's available texture memory in bytes; 0 without a device.
    /*  82 */ virtual DWORD GetAvailableTextureMem() = 0;
    // Sets the window PresentRect presents into (null: the device's window). The first two arguments are
    // ignored.
    /*  83 */ virtual void SetPresentWindow(DWORD unused1, DWORD unused2, HWND window) = 0;
    // Outside the frame loop: begins a scene and clears target (to 0) and depth. False without a
    // device.
    /*  84 */ virtual bool ClearScreen() = 0;
    // Ends that scene and presents the rectangle (0, 0, width, height) into the SetPresentWindow window.
    // False without a device.
    /*  85 */ virtual bool PresentRect(int width, int height) = 0;
    // Begins an off-screen pass: a 128 x 128 render target, cleared, replaces the screen, seen through an
    // orthographic camera of width x height scene units. records: `count` 32-byte records, each with a model
    // handle at byte 24, whose meshes switch to off-screen drawing. Draw those models, then
    // RenderOffscreenView. False without a device, for a model without a mesh (nothing changes) or when the
    // target cannot be made.
    /*  86 */ virtual bool PrepareOffscreenView(void* records, int count, int width, int height) = 0;
    // Ends the pass (camera, target and meshes back; pass the same records) and draws its picture at screen
    // (x, y), width x height pixels of slot 86, alpha-tested. Nothing without a begun pass.
    /*  87 */ virtual void RenderOffscreenView(void* records, int count, int x, int y) = 0;
    // Frees texture memory. 0: unloads the longest-idle texture (idle 1 s or more) and drops pictures
    // idle 20 s; -1: unloads every file texture and drops every loaded picture; other values: unloads idle
    // textures until `mode` bytes are available.
    /*  88 */ virtual void SetTextureRelease(int mode) = 0;
    // No effect; returns 0.
    /*  89 */ virtual int Reserved89() = 0;
    // No effect.
    /*  90 */ virtual void Reserved90(DWORD ignored) = 0;
    // Switches between windowed and full screen (device objects invalidated, ChangeDisplayMode, restored)
    // and shows the window. False when a step fails.
    /*  91 */ virtual bool ToggleWindowMode() = 0;
    // 1 windowed, 0 full screen (1 before Create).
    /*  92 */ virtual BYTE IsWindowed() = 0;
    // Moves the view centre to SetViewCenter's pending one at once instead of easing.
    /*  93 */ virtual void CommitViewCenter() = 0;
    // Copies the video policy chosen at device creation into *out, a 36-byte KVideoPolicy
    // (lumiva/MachineRecords.h): card type, video memory in MB, 32-bit desktop, billboard low, high, force
    // 32-bit scene, animation delay, back-refresh MB (int32 each), render-target alpha and DXT support
    // (bytes), 2 reserved bytes. Null is ignored.
    /*  94 */ virtual void GetVideoPolicy(KVideoPolicy* out) = 0;
    // How many IncrementFrameCounter calls the last complete frame saw (BeginFrame zeroes the count,
    // EndFrame keeps it).
    /*  95 */ virtual int GetLastFrameCounter() = 0;
    // Adds one to this frame's count.
    /*  96 */ virtual void IncrementFrameCounter() = 0;
    // Whatever this says, the DrawPrimitives picture lists load at most 4 new pictures between two EndFrames
    // (lumiva/PrimitiveRecords.h, "Loading"): a record whose picture is held back draws nothing, so a picture
    // may first show a few frames late. While on (nonzero), every picture lookup of the shell (GetImageInfo
    // and the sprites of types 4, 5 and 18 included) also loads at most 4 new pictures between two
    // BeginFrames. Off at start. A host loads the pictures of its first frames ahead with GetImageInfo.
    /*  97 */ virtual void SetImageLoadThrottle(BYTE on) = 0;
    // The switch SetImageLoadThrottle set.
    /*  98 */ virtual BYTE IsImageLoadThrottled() = 0;
    // Stores the back-refresh switch when available texture memory is at least the video policy's
    // back-refresh MB; false (unchanged) otherwise. The shell does not read the switch.
    /*  99 */ virtual bool EnableBackRefresh(BYTE on) = 0;
    // The back-refresh switch.
    /* 100 */ virtual BYTE IsBackRefreshEnabled() = 0;

    // --- Colours, pictures' memory and projections ---
    // The R5G6B5 colour as opaque ARGB.
    /* 101 */ virtual DWORD Color565To8888(WORD colour) = 0;
    // Texture format of JPEG pictures chosen by the video policy (X8R8G8B8 unless it says otherwise).
    /* 102 */ virtual D3DFORMAT GetPictureTextureFormat() = 0;
    // Fills a 97-byte packed KSystemInfo (lumiva/MachineRecords.h): OS version, CPU clock, vendor and type,
    // memory, adapter description, video memory, driver version and texture abilities. Needs Create for the
    // adapter fields.
    /* 103 */ virtual void GetSystemInfo(KSystemInfo* out) = 0;
    // Loads every frame of sprite fileName (a data-root path); its texture-memory cost in bytes, 0 when it
    // does not load.
    /* 104 */ virtual DWORD PreloadPictureFrames(const char* fileName) = 0;
    // Loads frame `frame` of sprite fileName (a data-root path); the picture's texture-memory cost in bytes,
    // 0 if it fails.
    /* 105 */ virtual DWORD GetPictureFrameCost(const char* fileName, int frame) = 0;
    // Texture memory in bytes that one effect node of fileName (a data-root path) costs (made and given back
    // to measure).
    /* 106 */ virtual DWORD MeasureObjectMemory(const char* fileName) = 0;
    // Scene point (x, y in place; z) to screen pixel, truncated, with the camera and viewport of the last
    // BeginFrame. Both pointers are required.
    /* 107 */ virtual void ProjectPoint(int* x, int* y, int z) = 0;
    // ProjectPoint in floats.
    /* 108 */ virtual void ProjectPointF(float* x, float* y, float z) = 0;
    // Scene point (x, y, z) to screen pixel in *outX, *outY, adding the world offset while
    // HasWorldOffset() (never, today). Both pointers are required.
    /* 109 */ virtual void ProjectPointOffset(int* outX, int* outY, int x, int y, int z) = 0;
    // ProjectPointOffset in floats.
    /* 110 */ virtual void ProjectPointOffsetF(float* outX, float* outY, float x, float y, float z) = 0;

    // --- Ribbons (they belong to the shell and go with its Release) ---
    // Makes a ribbon template: a textured band of `segments` points (3 or more draw) trailing its head, the
    // tail shifting every shiftInterval ms; width in scene units; heightOffset added to the head's z; texture
    // the data-root path of a texture file. additive nonzero blends one + one with texture x 4 x
    // textureFactor (ARGB, read only then). The last argument is ignored. Returns its id, the creation time
    // in ms (two made within one ms share it), or 0xFFFFFFFF with a message box for no texture or no
    // segments.
    /* 111 */ virtual DWORD CreateRibbon(DWORD segments, DWORD shiftInterval, float width, float heightOffset,
                                         const char* texture, DWORD additive, DWORD textureFactor, DWORD reserved) = 0;
    // start nonzero: starts an active copy of template `id` and returns the time in ms (0 for no template);
    // 0: ends the active copy, returning 0xFFFFFFFF (0 when none ran).
    /* 112 */ virtual DWORD UpdateRibbon(DWORD id, DWORD start) = 0;
    // Advances the active copy of ribbon `id` and draws it with its head at scene point (x, y, z). Nothing
    // for id 0 or no active copy. In a frame.
    /* 113 */ virtual void DrawRibbons(DWORD id, int x, int y, int z) = 0;

    // --- Capture, occlusion probe, camera readings and state sets ---
    // Copies a rectangle of the back buffer, at most 128 x 128 pixels, into the shell's 32-bit or 16-bit
    // capture buffer (by the back buffer's format); parts off it read 0. No slot reads the buffers back.
    /* 114 */ virtual void ReadCapturedPixels(int x, int y, int width, int height) = 0;
    // Copies the preview picture (SetPreviewObject) onto the back buffer at (x, y), at most width x height
    // pixels, where the mask texture maskName (a data-root path) is not 0x00FFFFFF. The first mask loaded
    // stays in use until the device objects go. Nothing without a preview object or device.
    /* 115 */ virtual void CapturePreview(const char* maskName, int x, int y, int width, int height) = 0;
    // Turns on colour blending: source colour, inverse source colour. Nothing without a device.
    /* 116 */ virtual void SetColorBlend() = 0;
    // True when the line from point e to the camera of the last BeginFrame crosses the plane through a, b
    // and c with x within [a.x, b.x] and z within [c.z, a.z]. Point d is ignored.
    /* 117 */ virtual bool IsInViewRange(float ax, float ay, float az, float bx, float by, float bz, float cx, float cy,
                                         float cz, float dx, float dy, float dz, float ex, float ey, float ez) = 0;
    // Samples the back-buffer pixels under the view origin and 200 units before it (-y), for
    // TestOcclusionPixels.
    /* 118 */ virtual void SampleOcclusionPixels() = 0;
    // True when either pixel SampleOcclusionPixels sampled has changed since: something covers the focus.
    /* 119 */ virtual bool TestOcclusionPixels() = 0;
    // Writes the camera position of the last BeginFrame to out[0..2]; null is ignored.
    /* 120 */ virtual void GetCameraPos(float* out) = 0;
    // Writes the view origin (the point the camera looks at) to out[0..2]; null is ignored.
    /* 121 */ virtual void GetViewOrigin(float* out) = 0;
    // Saves cull mode, blend switch and factors, texture factor and stage 0's colour and alpha operations
    // and arguments (one saved set).
    /* 122 */ virtual void SaveRenderStates2() = 0;
    // Puts back the states SaveRenderStates2 saved.
    /* 123 */ virtual void RestoreRenderStates2() = 0;
    // Reads [Cool] of "settings\gamesetting.ini" (under the data root) (interval, limit, size, texture) and
    // the light glow's settings; InitDeviceObjects calls it.
    /* 124 */ virtual void LoadCoolSettings() = 0;

    // --- Beams, alpha, UI scale and the host callback ---
    // A new channel beam. Module-wide: give it back with ReleaseChannelMagic.
    /* 125 */ virtual KChannelMagic* CreateChannelMagic() = 0;
    // Destroys a beam (any shell's). A null, or one given back before, is left alone (logged).
    /* 126 */ virtual void ReleaseChannelMagic(KChannelMagic* magic) = 0;
    // Alpha blending on/off (blend), alpha test on/off (alphaTest) passing alpha >= reference (0..255).
    // Nothing while the device is lost.
    /* 127 */ virtual void SetAlphaMode(DWORD blend, DWORD alphaTest, DWORD reference) = 0;
    // Scale of the scene place's ground pictures (512 x scale pixels each): 1, 0.5 or 0.25 by PT in
    // [Client] of Config.ini.
    /* 128 */ virtual float GetUiScale() = 0;
    // Sets that scale; values outside 1/64..16, or not finite, are ignored.
    /* 129 */ virtual void SetUiScale(float scale) = 0;
    // Halves the UI scale and makes the scene place's nine ground pictures again at that size (halving
    // again until all can be made), then calls the SetCallback function. False once the scale is below 0.25;
    // true, after one halving and no callback, when the scene place has no ground pictures.
    /* 130 */ virtual bool ShrinkPlaceGround() = 0;
    // Stores a host function of no arguments (null: none) for InvokeCallback and ShrinkPlaceGround.
    /* 131 */ virtual void SetCallback(KHostCallback callback) = 0;
    // Calls the stored function when one is set.
    /* 132 */ virtual void InvokeCallback() = 0;

    // --- Quads, rectangles and lights ---
    // Alpha 0..1 of the projected corner pictures; below 1 their colour becomes white with that alpha.
    // Default 1.
    /* 133 */ virtual void SetGlobalAlpha(float alpha) = 0;
    // Draws the quad between scene points a and b (3 floats each) in `colour`, with the bound texture and
    // current states. Null points draw nothing.
    /* 134 */ virtual void DrawQuad3D(const float* a, const float* b, DWORD colour) = 0;
    // Draws a screen rectangle with the texture bound to stage 0 (this call binds none) and the ARGB corner
    // colours as named.
    /* 135 */ virtual void DrawTexturedRect(float x, float y, float width, float height, DWORD topLeft, DWORD topRight,
                                            DWORD bottomRight, DWORD bottomLeft) = 0;
    // Adds a copy of the light to the light glow's list (drawn with SetOption(8, 1)); null is ignored.
    /* 136 */ virtual void AddGlowLight(const D3DLIGHT9* light) = 0;
    // Adds a copy of a point, spot or directional light to the scene lights; returns the new count, -1 for
    // null or another type (logged). BeginFrame places the first and turns them all on.
    /* 137 */ virtual int AddLight(const D3DLIGHT9* light) = 0;
    // Turns off and forgets every scene light.
    /* 138 */ virtual void ClearLights() = 0;
    // Number of scene lights.
    /* 139 */ virtual int GetLightCount() = 0;
    // Sets and turns on (enable nonzero) or off light `index`, or every light for a negative index.
    // Returns the last device result; E_FAIL for an index past the count or no device.
    /* 140 */ virtual HRESULT EnableLight(int index, BYTE enable) = 0;
    // Scene brightness factor of picture types 20 and 21 (default 1.0; Create reads scenebright of
    // settings\game.ini); not finite gives 1.0.
    /* 141 */ virtual void SetSceneBright(float value) = 0;
    // The scene brightness factor.
    /* 142 */ virtual float GetSceneBright() = 0;
    // Fills quad-table entry `index` (0..342) with four scene points in fan order, white, or red for `red`
    // nonzero. A default-pool buffer: device resets and ReleaseQuadTable release it. Needs Create.
    /* 143 */ virtual void CreateTableQuad(int index, float x0, float y0, float z0, float x1, float y1, float z1,
                                           float x2, float y2, float z2, float x3, float y3, float z3, BYTE red) = 0;
    // Draws entry `index` with the first tile of frame `frame` of sprite fileName (a data-root path). Nothing
    // for an empty entry or a frame out of range.
    /* 144 */ virtual void DrawTableQuad(const char* fileName, int16_t frame, int index) = 0;

    // --- Views, frame timing and previews ---
    // Screen pixel to view point, in place: x - width / 2 + viewX, (y - height / 2) x 2 + viewY. Both
    // pointers are required.
    /* 145 */ virtual void ScreenToView(int* x, int* y) = 0;
    // Time stamp in ms (timeGetTime) of the last BeginFrame.
    /* 146 */ virtual DWORD GetFrameTime() = 0;
    // Always false.
    /* 147 */ virtual bool GetReservedFlag() = 0;
    // No effect.
    /* 148 */ virtual void Reserved148(DWORD a, DWORD b, DWORD c, DWORD d, DWORD e, DWORD f, DWORD g) = 0;
    // Draws model handles[index] in its own orthographic view, scaled to `width` pixels and placed at
    // screen (x, y); the meshes of all `count` handles switch to off-screen drawing meanwhile. Nothing for a
    // bad index or a released model. The last argument is ignored.
    /* 149 */ virtual void RenderOwnViewPass(KModelProxy** handles, int count, int index, int x, int y, int width,
                                             DWORD ignored) = 0;
    // Writes the world offset (each BeginFrame sets it to minus the view centre's step) to *x, *y, *z;
    // null pointers are skipped.
    /* 150 */ virtual void GetWorldOffset(float* x, float* y, float* z) = 0;
    // Sum in ms of the last 100 frame times; kept only with ShowDebugInfo=1.
    /* 151 */ virtual float GetFrameTimeSum() = 0;
    // Length in ms of the last frame (10 until measured); measured only with ShowDebugInfo=1.
    /* 152 */ virtual float GetLastFrameInterval() = 0;
    // Sets the picture record (not copied: keep it alive) that BeginPreviewRender draws into and
    // CapturePreview reads; null for none.
    /* 153 */ virtual void SetPreviewObject(KPrimPicture* record) = 0;
    // Enable nonzero: EndFrame presents only the main window's client area around rect (4 int32: left,
    // top, right, bottom, pixels), copied now. Zero turns it off and keeps the rectangle.
    /* 154 */ virtual void SetWindowPresentExclusion(int enable, const int32_t* rect) = 0;
    // Makes the preview picture's texture the render target, keeping the previous target for
    // EndPreviewRender. Nothing without a preview object.
    /* 155 */ virtual void BeginPreviewRender() = 0;
    // Sets the target BeginPreviewRender kept back.
    /* 156 */ virtual void EndPreviewRender() = 0;

    // --- Screen size, zoom and the last factories ---
    // Nonzero: the display mode is 1024 x 768, else 800 x 600. Call it before Create or ChangeDisplayMode:
    // they take this size whatever size they are given.
    /* 157 */ virtual void SetLargeScreen(int large) = 0;
    // Zoom fraction 0..1: camera distance = 2200 + (4500 - 2200) x value, and the farthest SetOption(4)
    // zooms. Above 1 becomes 1 on a large screen with the free camera off. A value giving no finite distance
    // is ignored.
    /* 158 */ virtual void SetZoom(float value) = 0;
    // The shell's image cache (an internal object; for the module's own parts).
    /* 159 */ virtual KImageCache* GetImageCache() = 0;
    // A static mesh with room for vertexCount vertices and indexCount 16-bit indices, drawn by primitive
    // type 23; empty without a device; null for a refused size. No slot gives it back: it lasts as long as
    // the module. It is of this shell's device: the shell's Release empties it (its buffers and texture go,
    // and it takes no more data), and a later shell refuses it in type-23 records with the log line
    // "[Scene]DrawPrimitives: a static mesh not of this shell's device". Make a new one under each shell.
    /* 160 */ virtual KStaticMesh* CreateStaticMesh(int vertexCount, int indexCount) = 0;
    // Current ARGB colour of spark `sparkId` from "\ui\setting.ini", stepping every interval;
    // 0xFFFFFFFF for an unknown id.
    /* 161 */ virtual DWORD GetSparkColor(int sparkId) = 0;
    // Frees the spark table: GetSparkColor then gives 0xFFFFFFFF.
    /* 162 */ virtual void ReleaseSparks() = 0;
    // No effect.
    /* 163 */ virtual void Reserved163() = 0;
    // Fills a screen rectangle with `colour` (ARGB), untextured.
    /* 164 */ virtual void DrawRect(int x, int y, int width, int height, DWORD colour) = 0;
    // Draws rect (KColorRect, lumiva/PrimitiveRecords.h) on screen with its four corner colours; with a
    // fileName, textured from the first tile of frame `frame` of that picture (type as for GetImageInfo) at
    // its source point. Nothing for a null rect or no device.
    /* 165 */ virtual void DrawColorRect(KColorRect* rect, const char* fileName, int frame, int type) = 0;

protected:
    // The host never deletes the shell; Release does.
    ~IKDrawShell() = default;
};
