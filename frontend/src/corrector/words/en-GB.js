// British spelling and wording over the corrector's English table.
import slips from "./slips-en-GB.js";

export default {
  slips,
};
