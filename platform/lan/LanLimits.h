#pragma once
// Hard limits on what LAN peers may send us, and the ports and groups we speak to.
#include <cstdint>

namespace kestrane::lan {

// A reply longer than this is dropped whole (a node status listing every name a host can
// register, or a multicast DNS answer with a few records, stays well below it).
inline constexpr int MaxDatagramBytes = 4096;
// Entries in all sections of one message; more is refused, not cut.
inline constexpr int MaxRecords = 128;
inline constexpr int MaxQuestions = 8;
// A name on the wire: 255 bytes as DNS counts them, 63 per label.
inline constexpr int MaxNameWireBytes = 255;
inline constexpr int MaxLabelBytes = 63;
// Names in a node status reply.
inline constexpr int MaxNodeNames = 128;

// Service discovery (multicast DNS): what one round takes in at most. Beyond these, new hosts,
// services, types and instances are ignored (what was taken stays).
inline constexpr int MaxMdnsHosts = 512;
inline constexpr int MaxServicesPerHost = 64;
inline constexpr int MaxServiceTypes = 128;
inline constexpr int MaxServiceTypesPerSender = 64;
inline constexpr int MaxServiceInstances = 4096;
inline constexpr int MaxInstancesPerSender = 64;
// NetBIOS neighbourhood: the node status requests per subnet (a larger subnet gets those
// nearest this machine's own address).
inline constexpr int MaxNodeStatusTargets = 1024;

inline constexpr uint16_t NetbiosPort = 137;
inline constexpr uint16_t LlmnrPort = 5355;
inline constexpr uint16_t MdnsPort = 5353;
inline constexpr char LlmnrGroup[] = "224.0.0.252";
inline constexpr char MdnsGroup[] = "224.0.0.251";

} // namespace kestrane::lan
