#pragma once

// The object types this plug-in reports. Only the first three are declared in the manifests;
// the vehicle kinds travel in object metadata under their own ids.

namespace nx::vms_server_plugins::analytics::object_detection {

inline constexpr char kObjectTypePerson[] = "AI.Person";
inline constexpr char kObjectTypeFace[] = "AI.Face";
inline constexpr char kObjectTypeVehicle[] = "AI.Vehicle";
inline constexpr char kObjectTypeMotorcycle[] = "AI.Motorcycle";
inline constexpr char kObjectTypeCar[] = "AI.Car";
inline constexpr char kObjectTypeBus[] = "AI.Bus";
inline constexpr char kObjectTypeTruck[] = "AI.Truck";

} // namespace nx::vms_server_plugins::analytics::object_detection
