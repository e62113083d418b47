// The renderer's meshes: tori and extruded text, each mesh compiled once into a display
// list, keyed by the mesh's serial.
#include "scene/gl.h"
#include "scene/gl_renderer.h"

namespace gd {

void GLRenderer::DrawMesh(const TGLCustomSceneObject& object, const TriangleMesh* mesh) {
  if (mesh == nullptr || mesh->indices.empty()) return;
  BeginMaterial(object.Material.Effective());
  glCallList(MeshList(*mesh));
  EndMaterial();
}

unsigned GLRenderer::MeshList(const TriangleMesh& mesh) {
  for (const MeshListEntry& e : mesh_lists_)
    if (e.serial == mesh.serial) return e.list;
  const GLuint list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  glBegin(GL_TRIANGLES);
  for (const std::uint32_t i : mesh.indices) {
    const Vec3& n = mesh.normals[i];
    const Vec3& p = mesh.positions[i];
    glNormal3f(n.x, n.y, n.z);
    glVertex3f(p.x, p.y, p.z);
  }
  glEnd();
  glEndList();
  mesh_lists_.push_back({mesh.serial, list});
  return list;
}

void GLRenderer::ReleaseMeshLists() {
  for (const MeshListEntry& e : mesh_lists_) glDeleteLists(e.list, 1);
  mesh_lists_.clear();
}

}  // namespace gd
