-- The reward popup page: the engine queues the popups, sets their texts and
-- plays their animations; the page has no buttons, so there is nothing to
-- register or answer here.
return {}
