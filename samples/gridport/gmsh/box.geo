// Closed surface: the six faces of a unit box, meshed as triangles.
SetFactory("OpenCASCADE");
Box(1) = {0, 0, 0, 1, 2, 0.5};
Mesh.MeshSizeMin = 0.25;
Mesh.MeshSizeMax = 0.25;
