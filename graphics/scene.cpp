// The retained scene: named materials and the named boxes and spheres drawn with them.
#include "graphics/d3dgraphics.h"

#include "engine/log.h"

#include <cstring>

namespace Veltrane
{

namespace
{

// Both creations store the object even when its material is missing; it is then never drawn.
void StoreObject(D3DGraphics& graphics, const char* operation, const std::string& name,
                 const std::string& material, const char* mesh, const Vector3* position,
                 const Quaternion* orientation, const D3DXVECTOR3& scale)
{
    // Every warning of this call starts with this prefix, which names the creation that failed.
    const std::string prefix = std::string("D3DGraphics - ") + operation + " - ";
    if (graphics.objects.count(name) != 0)
    {
        Log(prefix + "Object already exists", Warning);
        // A duplicate name keeps the existing object unchanged and touches no material.
        return;
    }
    std::unique_ptr<D3DGraphics::ObjectDescription> object(new D3DGraphics::ObjectDescription);
    // The mesh is held by name only; Render draws the object only if the meshes map has that key.
    object->mesh = mesh;
    object->material = material;
    object->position = D3DXVECTOR3(position->x, position->y, position->z);
    object->orientation =
        D3DXQUATERNION(orientation->x, orientation->y, orientation->z, orientation->w);
    object->scale = scale;
    // Stored before the material check, so the name is taken even when the warning below fires.
    graphics.objects[name] = std::move(object);
    auto found = graphics.materials.find(material);
    if (found == graphics.materials.end())
    {
        Log(prefix + "Material doesn't exist", Warning);
        return;
    }
    // Adding the name to the material's list is what makes Render draw the object.
    found->second->objects.insert(name);
}

} // namespace

D3DGraphics::Material::Material(const Vector3* colour)
{
    // Zeroing leaves specular, emissive and power at zero, so only the diffuse and ambient terms
    // colour the surface.
    std::memset(&material, 0, sizeof material);
    std::memset(&savedMaterial, 0, sizeof savedMaterial);
    material.Diffuse = {colour->x, colour->y, colour->z, 1.0f};
    // Ambient matches diffuse, so the scene's ambient level lights the surface in its own colour.
    material.Ambient = {colour->x, colour->y, colour->z, 1.0f};
}

void D3DGraphics::CreateSphere(const std::string& name, const std::string& material,
                               const Vector3* position, const Quaternion* orientation, float radius)
{
    // The mesh is scaled by the radius on every axis: radius 2 gives a scale of (2, 2, 2).
    StoreObject(*this, "CreateSphere", name, material, "sphere", position, orientation,
                D3DXVECTOR3(radius, radius, radius));
}

void D3DGraphics::CreateBox(const std::string& name, const std::string& material,
                            const Vector3* position, const Quaternion* orientation,
                            const Vector3* size)
{
    // Each axis of the cube mesh is scaled by the matching size component.
    StoreObject(*this, "CreateBox", name, material, "cube", position, orientation,
                D3DXVECTOR3(size->x, size->y, size->z));
}

void D3DGraphics::SetObjectPosition(const std::string& name, const Vector3* position)
{
    // An unknown name is ignored without a log, unlike DestroyObject.
    auto found = objects.find(name);
    if (found != objects.end())
    {
        // Takes effect at the next Render, which rebuilds the world matrix from these fields.
        found->second->position = D3DXVECTOR3(position->x, position->y, position->z);
    }
}

void D3DGraphics::SetObjectOrientation(const std::string& name, const Quaternion* orientation)
{
    auto found = objects.find(name);
    if (found != objects.end())
    {
        found->second->orientation =
            D3DXQUATERNION(orientation->x, orientation->y, orientation->z, orientation->w);
    }
}

void D3DGraphics::DestroyObject(const std::string& name)
{
    auto object = objects.find(name);
    if (object == objects.end())
    {
        Log("D3DGraphics - DestroyObject - Object doesn't exist", Warning);
        return;
    }
    // The material is looked up through the name stored at creation, which may never have existed.
    auto material = materials.find(object->second->material);
    if (material == materials.end())
    {
        Log("D3DGraphics - DestroyObject - Material doesn't exist", Warning);
        return;
    }
    if (material->second->objects.erase(name) == 0)
    {
        Log("D3DGraphics - DestroyObject - Object name doesn't exist in material's object vector",
            Warning);
    }
    // The object's entry is removed even when the material's list did not hold its name.
    objects.erase(object);
}

void D3DGraphics::CreateMaterial(const std::string& name, const Vector3* colour)
{
    // An existing material of this name is kept, with its colour unchanged.
    if (materials.count(name) != 0)
    {
        Log("D3DGraphics - CreateMaterial - Material already exists", Warning);
        return;
    }
    materials[name].reset(new Material(colour));
}

void D3DGraphics::DestroyMaterial(const std::string& name)
{
    auto found = materials.find(name);
    if (found == materials.end())
    {
        Log("D3DGraphics - DestroyMaterial - Material doesn't exist", Warning);
        return;
    }
    // Objects that used it stay stored under its name but are no longer drawn; a new material of
    // the same name starts with an empty object list, so they stay undrawn.
    materials.erase(found);
}

} // namespace Veltrane
