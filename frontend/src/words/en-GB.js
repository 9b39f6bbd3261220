// British English overlay of the notebook interface's table. The frame's own
// groups read the same in both; the interface's screens add their entries.
export default {};
