#define GL_GLEXT_PROTOTYPES
#include "GlScene.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>
#include <cstring>

namespace peer3d {

namespace {

// Row-vector matrices multiplied as the scene keeps them.
void Multiply(const float a[16], const float b[16], float out[16]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[r * 4 + k] * b[k * 4 + c];
            out[r * 4 + c] = sum;
        }
}

// The scene's projection made OpenGL's: depth from 0..1 to -1..1, and the
// frame moved half a pixel right and down, since the scene's pixels are
// sampled at whole coordinates and OpenGL's at their centres. A row-vector
// matrix laid out row by row is OpenGL's column-major one of the same map.
void GlProjection(const float projection[16], float out[16]) {
    float fix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, -1, 1};
    fix[12] = 1.0f / float(kWidth);
    fix[13] = -1.0f / float(kHeight);
    Multiply(projection, fix, out);
}

void Light(const Scene& scene) {
    const GLfloat towards[4] = {-scene.lightDirection[0], -scene.lightDirection[1], -scene.lightDirection[2], 0};
    const GLfloat diffuse[4] = {scene.lightDiffuse[0], scene.lightDiffuse[1], scene.lightDiffuse[2], 1};
    const GLfloat none[4] = {0, 0, 0, 1};
    const GLfloat ambient[4] = {scene.ambient[0], scene.ambient[1], scene.ambient[2], 1};
    const GLfloat material[4] = {scene.material[0], scene.material[1], scene.material[2], 1};
    glLightfv(GL_LIGHT0, GL_POSITION, towards);  // in world space: the view matrix is current
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_AMBIENT, none);
    glLightfv(GL_LIGHT0, GL_SPECULAR, none);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, material);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, none);
}

}  // namespace

bool GlScene::Load(const Scene& scene) {
    scene_ = &scene;
    GlProjection(scene.projection, projection_);
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // A8R8G8B8 words are B, G, R, A bytes in memory; the first row is t = 0,
    // as v = 0 is the scene's top row.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kTextureSize, kTextureSize, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 scene.texture.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    for (const peer3d::Mesh& mesh : scene.meshes) {
        Mesh ours;
        glGenBuffers(1, &ours.vertices);
        glBindBuffer(GL_ARRAY_BUFFER, ours.vertices);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh.vertices.size() * sizeof(Vertex)), mesh.vertices.data(),
                     GL_STATIC_DRAW);
        glGenBuffers(1, &ours.indices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ours.indices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.indices.size() * sizeof(uint16_t)),
                     mesh.indices.data(), GL_STATIC_DRAW);
        ours.indexCount = int(mesh.indices.size());
        std::memcpy(ours.world, mesh.world, sizeof ours.world);
        meshes_.push_back(ours);
    }
    return glGetError() == GL_NO_ERROR;
}

void GlScene::Draw(Stage stage) {
    const Scene& scene = *scene_;
    glViewport(0, 0, kWidth, kHeight);
    // The buffer's first row is the top (OSMESA_Y_UP 0), and OpenGL counts
    // rows from the first.
    if (stage == Stage::kNoPixels) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 1, 1);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (stage == Stage::kClearOnly) return glFinish();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    // The meshes turn clockwise on the scene's screen, whose rows run down;
    // OSMesa's window does too with its first row at the top (OSMESA_Y_UP 0).
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection_);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(scene.view);
    Light(scene);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    for (const Mesh& mesh : meshes_) {
        glLoadMatrixf(scene.view);
        glMultMatrixf(mesh.world);
        glBindBuffer(GL_ARRAY_BUFFER, mesh.vertices);
        glVertexPointer(3, GL_FLOAT, sizeof(Vertex), reinterpret_cast<const void*>(offsetof(Vertex, x)));
        glNormalPointer(GL_FLOAT, sizeof(Vertex), reinterpret_cast<const void*>(offsetof(Vertex, nx)));
        glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), reinterpret_cast<const void*>(offsetof(Vertex, u)));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indices);
        glDrawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_SHORT, nullptr);
    }
    glFinish();
}

}  // namespace peer3d
